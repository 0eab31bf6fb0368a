// SPDX-License-Identifier: GPL-3.0-or-later
// The output file through plain POSIX calls on descriptors: openat with
// O_TMPFILE (or mkdirat and openat), write, pread, fchmod, fsync, linkat,
// renameat2 (or linkat), unlinkat.
#include "cli/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/guard.h"
#include "cli/leftovers.h"
#include "cli/naming.h"
#include "record/quoting.h"

namespace {

// Permission bits that a replaced file passes on (not set-id or sticky).
constexpr mode_t kept_mode_bits = 0777;

std::string reason(int error) { return std::strerror(error); }

bool write_all(int fd, const uint8_t* bytes, size_t count, int& error) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

struct Place {
  std::string shown_as;  // the directory as the path gives it: "" or ending in '/'
  std::string base;      // the name in it
};

Place place_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return Place{"", path};
  return Place{path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The directory, opened once; `path` names the output for the message.
Result<Descriptor> open_directory(const std::string& shown_as, const std::string& path) {
  const char* name = shown_as.empty() ? "." : shown_as.c_str();
  int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be written but not read: no fsync then.
  if (fd < 0 && errno == EACCES) fd = open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int error = errno;
  if (fd < 0) return Problem{"cannot create " + quoted(path) + ": " + reason(error)};
  return Descriptor(fd);
}

// Whether `base` may be made: free, or with --force anything but a
// directory. Without --force any entry takes the name, a dangling symbolic
// link included. A name that the file system cannot take (one too long)
// is refused here too, before anything is made.
Result<> name_free(int directory, const std::string& base, const std::string& path, bool force) {
  struct stat target;
  const int found = fstatat(directory, base.c_str(), &target, force ? 0 : AT_SYMLINK_NOFOLLOW);
  const int error = found == 0 ? 0 : errno;
  // With --force a link that leads nowhere, or round in a loop, is replaced.
  if (error == ENOENT || (force && error == ELOOP)) return {};
  if (error != 0) return Problem{"cannot create " + quoted(path) + ": " + reason(error)};
  if (!force) return Problem{quoted(path) + " exists; --force replaces it"};
  if (S_ISDIR(target.st_mode))
    return Problem{"cannot replace " + quoted(path) + ": it is a directory"};
  return {};
}

// An anonymous file can be linked through /proc/self/fd only where that is
// mounted.
bool can_link_anonymous() {
  static const bool mounted = access("/proc/self/fd", X_OK) == 0;
  return mounted;
}

bool unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Gives the anonymous file `fd` the name `name` in `directory`, which must
// be free; 0 or the errno.
int link_anonymous(int fd, int directory, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), directory, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

Problem naming_problem(const std::string& path, int error) {
  if (error == EIO || error == ENOSPC || error == EDQUOT)
    return Problem{"cannot write " + quoted(path) + ": " + reason(error)};
  if (error == EEXIST)
    return Problem{
        quoted(path) +
        " was made by someone else meanwhile; it is left as it is (--force replaces it)"};
  return Problem{"cannot name " + quoted(path) + ": " + reason(error)};
}

}  // namespace

// ---- One file --------------------------------------------------------------------

Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path, bool force,
                                                       Temporary temporary) {
  const Place place = place_of(path);
  if (place.base.empty()) return Problem{"cannot create " + quoted(path) + ": no file name"};
  Result<Descriptor> directory = open_directory(place.shown_as, path);
  if (!directory) return directory.problem();
  const int dir = directory->get();
  take_signals();
  std::unique_ptr<OutputFile> file(new OutputFile);
  file->notes_ = tidy_leftovers(dir, place.shown_as);
  Result<OutputLock> lock = OutputLock::take(dir, file_lock_key(place.base), 0, 0, quoted(path));
  if (!lock) return lock.problem();
  if (Result<> free = name_free(dir, place.base, path, force); !free) return free.problem();
  file->lock_ = std::move(*lock);
  file->directory_ = std::move(*directory);
  file->path_ = path;
  file->shown_as_ = place.shown_as;
  file->base_ = place.base;
  file->replace_ = force;
  if (temporary == Temporary::anonymous && can_link_anonymous()) {
    const int fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->fd_ = Descriptor(fd);
      file->anonymous_ = true;
      return file;
    }
    if (const int error = errno; !unsupported(error))
      return Problem{"cannot create " + quoted(path) + ": " + reason(error)};
  }
  Result<HiddenDirectory> hidden = HiddenDirectory::make(dir, "cannot create " + quoted(path));
  if (!hidden) return hidden.problem();
  file->hidden_ = std::move(*hidden);
  // Made as any new file is made: the kernel gives it the mode of the umask
  // or the default ACL, and the private directory keeps it to its owner.
  const int fd =
      openat(file->hidden_.fd(), hidden_file_name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    file->abandon();
    return Problem{"cannot create " + quoted(path) + ": " + reason(error)};
  }
  file->fd_ = Descriptor(fd);
  return file;
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail(int error) {
  if (failed_) return;
  failed_ = true;
  error_ = error;
}

void OutputFile::flush() {
  if (!failed_ && used_ > 0 && !write_all(fd_.get(), buffer_, used_, error_)) failed_ = true;
  used_ = 0;
}

void OutputFile::write(const void* bytes, size_t count) {
  if (failed_) return;
  offset_ += count;
  const auto* from = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const size_t part = std::min(count, sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, from, part);
    used_ += part;
    from += part;
    count -= part;
    if (used_ == sizeof buffer_) flush();
    if (failed_) return;
  }
}

bool OutputFile::read_back(uint64_t at, void* into, size_t count) {
  flush();
  if (failed_) return false;
  auto* to = static_cast<uint8_t*>(into);
  while (count > 0) {
    const ssize_t n = pread(fd_.get(), to, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : EIO);
      return false;
    }
    to += n;
    at += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

Problem OutputFile::write_problem() const {
  return Problem{"cannot write " + quoted(path_) + ": " + reason(error_)};
}

// With --force over a file of this user's: its mode, and its group where
// this user may give that group (else the new file keeps the user's own).
void OutputFile::keep_replaced_mode() {
  struct stat old, now;
  if (!replace_ || fstatat(directory_.get(), base_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(old.st_mode) || old.st_uid != geteuid() || fstat(fd_.get(), &now) != 0)
    return;
  if (now.st_gid != old.st_gid && fchown(fd_.get(), uid_t(-1), old.st_gid) != 0 && errno != EPERM)
    fail(errno);
  if (!failed_ && fchmod(fd_.get(), old.st_mode & kept_mode_bits) != 0) fail(errno);
}

Result<> OutputFile::give_name() {
  const int dir = directory_.get();
  if (!anonymous_) {
    if (const int closed = fd_.close(); closed != 0) return naming_problem(path_, closed);
    const int named = ::give_name(hidden_.fd(), hidden_file_name, dir, base_.c_str(), replace_);
    if (named != 0) return naming_problem(path_, named);
    return {};
  }
  if (!replace_) {
    const int linked = link_anonymous(fd_.get(), dir, base_.c_str());
    if (linked != 0) return naming_problem(path_, linked);
    return {};
  }
  // A link cannot replace: the file is linked into a hidden directory of
  // its own first, and renamed from there over the old file.
  Result<HiddenDirectory> through = HiddenDirectory::make(dir, "cannot name " + quoted(path_));
  if (!through) return through.problem();
  int named = link_anonymous(fd_.get(), through->fd(), hidden_file_name);
  if (named == 0) {
    naming_moment(NamingMoment::file_linked, 0);
    named = ::give_name(through->fd(), hidden_file_name, dir, base_.c_str(), true);
  }
  const std::string left = through->remove(dir, shown_as_);
  if (named != 0) return Problem{naming_problem(path_, named).text + left};
  return {};
}

Result<> OutputFile::finish() {
  flush();
  if (!failed_) keep_replaced_mode();
  // Errors of delayed writing show only here. A set of stills is synced
  // all at once before it is named.
  if (!failed_ && !still_ && fsync(fd_.get()) != 0) fail(errno);
  if (!failed_ && still_ && fd_.close() != 0) fail(errno);
  if (failed_) return Problem{write_problem().text + abandon()};
  if (still_) {
    finished_ = true;
    return {};
  }
  if (Result<> named = give_name(); !named) return Problem{named.problem().text + abandon()};
  finished_ = true;
  // The private directory is empty now, and a later run removes it should
  // that fail.
  (void)abandon();
  lock_.release();
  if (const int synced = sync_directory(directory_.get()); synced != 0)
    return Problem{"cannot put " + quoted(path_) + " on disk: " + reason(synced)};
  return {};
}

std::string OutputFile::abandon() {
  if (!finished_) fd_.close();
  return hidden_.remove(directory_.get(), shown_as_);
}

// ---- A set of stills -------------------------------------------------------------

Result<std::unique_ptr<OutputStills>> OutputStills::create(const std::string& pattern, int first,
                                                           int count, bool force) {
  const Place place = place_of(pattern);
  StillSet set{place.base, first, count, force, {}};
  const std::string first_still = place.shown_as + set.name(0);
  Result<Descriptor> opened = open_directory(place.shown_as, first_still);
  if (!opened) return opened.problem();
  const int dir = opened->get();
  take_signals();
  std::unique_ptr<OutputStills> stills(new OutputStills);
  stills->notes_ = tidy_leftovers(dir, place.shown_as);
  Result<OutputLock> lock =
      OutputLock::take(dir, stills_lock_key(place.base), first, count, quoted(pattern));
  if (!lock) return lock.problem();
  for (size_t k = 0; k < size_t(count); ++k)
    if (Result<> free = name_free(dir, set.name(k), place.shown_as + set.name(k), force); !free)
      return free.problem();
  stills->lock_ = std::move(*lock);
  stills->directory_ = std::move(*opened);
  stills->shown_as_ = place.shown_as;
  stills->set_ = std::move(set);
  Result<HiddenDirectory> hidden =
      HiddenDirectory::make(dir, "cannot create " + quoted(first_still));
  if (!hidden) return hidden.problem();
  stills->hidden_ = std::move(*hidden);
  if (const int error = write_journal(stills->hidden_.fd(), stills->set_); error != 0)
    return Problem{"cannot create " + quoted(first_still) + ": " + reason(error) +
                   stills->abandon()};
  return stills;
}

OutputStills::~OutputStills() { abandon(); }

std::string OutputStills::abandon() { return hidden_.remove(directory_.get(), shown_as_); }

Result<std::unique_ptr<OutputFile>> OutputStills::still(int frame) const {
  const std::string name = set_.name(size_t(frame - set_.first));
  std::unique_ptr<OutputFile> file(new OutputFile);
  file->path_ = shown_as_ + name;
  file->shown_as_ = shown_as_;
  file->base_ = name;
  file->replace_ = set_.force;
  file->still_ = true;
  const int directory = fcntl(directory_.get(), F_DUPFD_CLOEXEC, 0);
  const int fd = directory < 0 ? -1
                               : openat(hidden_.fd(), name.c_str(),
                                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  const int error = errno;
  file->directory_ = Descriptor(directory);
  file->fd_ = Descriptor(fd);
  if (fd < 0) return Problem{"cannot create " + quoted(file->path_) + ": " + reason(error)};
  return file;
}

Result<> OutputStills::finish() {
  const int hidden = hidden_.fd(), dir = directory_.get();
  const std::string stills = quoted(shown_as_ + set_.name(0)) + " and the stills after it";
  // On disk before any is named: one sync of their file system rather than
  // one a still.
  if (syncfs(hidden) != 0) {
    const int error = errno;
    return Problem{"cannot write " + stills + ": " + reason(error) + abandon()};
  }
  set_.inodes.clear();
  for (size_t k = 0; k < size_t(set_.count); ++k) {
    struct stat still;
    if (fstatat(hidden, set_.name(k).c_str(), &still, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      return Problem{"cannot write " + quoted(shown_as_ + set_.name(k)) + ": " + reason(error) +
                     abandon()};
    }
    set_.inodes.push_back(still.st_ino);
  }
  SignalHold hold;
  if (const int error = write_journal(hidden, set_); error != 0)
    return Problem{"cannot write " + stills + ": " + reason(error) + abandon()};
  naming_moment(NamingMoment::journal_written, 0);
  SetNaming naming(dir, hidden, set_);
  for (size_t k = 0; k < size_t(set_.count); ++k) {
    const int error = naming.name(k);
    if (error == 0 && !hold.interrupted()) continue;
    std::string text = naming_problem(shown_as_ + set_.name(k), error).text;
    if (const size_t failed = naming.take_back(); failed > 0) {
      // What they replaced is in the hidden directory: it stays there, for
      // a later run to put back.
      text += "; " + std::to_string(failed) +
              " of the stills named before it could not be taken back, and what they replaced "
              "stays in " +
              quoted(shown_as_ + hidden_.name()) + " for a later run to put back";
      hidden_.keep();
      return Problem{text};
    }
    return Problem{text + abandon()};
  }
  naming_moment(NamingMoment::all_named, 0);
  const int synced = sync_directory(dir);
  // What is left in the hidden directory now are the old files replaced; a
  // later run removes it should that fail.
  (void)naming.mark_whole();
  (void)abandon();
  lock_.release();
  if (synced != 0) return Problem{"cannot put the stills on disk: " + reason(synced)};
  return {};
}
