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
#include <cstdio>  // renameat2
#include <cstring>
#include <utility>

#include "cli/guard.h"
#include "cli/hidden.h"

namespace {

// The file's name inside its private directory.
constexpr char private_name[] = "file";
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
  if (fd < 0) return Problem{"cannot create " + path + ": " + reason(errno)};
  return Descriptor(fd);
}

// Whether `base` may be made: free, or with --force anything but a
// directory. Without --force any entry takes the name, a dangling symbolic
// link included.
Result<> name_free(int directory, const std::string& base, const std::string& path, bool force) {
  struct stat target;
  if (!force) {
    if (fstatat(directory, base.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return Problem{path + " exists; --force replaces it"};
  }
  if (fstatat(directory, base.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode))
    return Problem{"cannot replace " + path + ": it is a directory"};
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
int link_anonymous(int fd, int directory, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                         : errno;
}

// Gives the finished file `from` in `from_directory` the name `to`; 0 or the
// errno. Without `replace` an existing `to` is never touched: renameat2
// refuses it, and where the file system has no such rename a link does.
int give_name(int from_directory, const char* from, int to_directory, const char* to,
              bool replace) {
  if (replace) return renameat(from_directory, from, to_directory, to) == 0 ? 0 : errno;
  if (renameat2(from_directory, from, to_directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (linkat(from_directory, from, to_directory, to, 0) != 0) return errno;
  unlinkat(from_directory, from, 0);
  return 0;
}

Problem naming_problem(const std::string& path, int error) {
  if (error == EEXIST)
    return Problem{
        path + " was made by someone else meanwhile; it is left as it is (--force replaces it)"};
  return Problem{"cannot name " + path + ": " + reason(error)};
}

// Puts the directory's entries on disk; a directory opened O_PATH cannot be.
int sync_directory(int directory) {
  if (fsync(directory) == 0 || errno == EBADF || errno == EINVAL) return 0;
  return errno;
}

// The backup of the file that still `index` replaces, in the hidden
// directory: a name no still has, since theirs end in an extension.
std::string backup_name(size_t index) { return ".old-" + std::to_string(index); }

}  // namespace

// ---- One file --------------------------------------------------------------------

Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path, bool force,
                                                       Temporary temporary) {
  const Place place = place_of(path);
  if (place.base.empty()) return Problem{"cannot create " + path + ": no file name"};
  Result<Descriptor> directory = open_directory(place.shown_as, path);
  if (!directory) return directory.problem();
  if (Result<> free = name_free(directory->get(), place.base, path, force); !free)
    return free.problem();
  take_signals();
  std::unique_ptr<OutputFile> file(new OutputFile);
  file->note_ = remove_leftovers(directory->get(), place.shown_as);
  file->directory_ = std::move(*directory);
  file->path_ = path;
  file->shown_as_ = place.shown_as;
  file->base_ = place.base;
  file->replace_ = force;
  const int dir = file->directory_.get();
  if (temporary == Temporary::anonymous && can_link_anonymous()) {
    const int fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->fd_ = Descriptor(fd);
      file->anonymous_ = true;
      return file;
    }
    if (!unsupported(errno)) return Problem{"cannot create " + path + ": " + reason(errno)};
  }
  Result<HiddenDirectory> hidden = HiddenDirectory::make(dir, path);
  if (!hidden) return hidden.problem();
  file->hidden_ = std::move(*hidden);
  // Made as any new file is made: the kernel gives it the mode of the umask
  // or the default ACL, and the private directory keeps it to its owner.
  const int fd =
      openat(file->hidden_.fd(), private_name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    file->abandon();
    return Problem{"cannot create " + path + ": " + reason(error)};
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
  return Problem{"cannot write " + path_ + ": " + reason(error_)};
}

// With --force over a file: its mode, and its group where this user may
// give that group (else the new file keeps the user's own).
void OutputFile::keep_replaced_mode() {
  struct stat old, now;
  if (!replace_ || fstatat(directory_.get(), base_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(old.st_mode) || fstat(fd_.get(), &now) != 0)
    return;
  if (now.st_gid != old.st_gid && fchown(fd_.get(), uid_t(-1), old.st_gid) != 0 && errno != EPERM)
    fail(errno);
  if (!failed_ && fchmod(fd_.get(), old.st_mode & kept_mode_bits) != 0) fail(errno);
}

// 0 or the errno of the naming.
int OutputFile::give_name() {
  const int dir = directory_.get();
  if (!anonymous_) {
    if (const int closed = fd_.close(); closed != 0) return closed;
    return ::give_name(hidden_.fd(), private_name, dir, base_.c_str(), replace_);
  }
  if (!replace_) return link_anonymous(fd_.get(), dir, base_);
  // A link cannot replace: the file gets a hidden name of its own first,
  // and that is renamed over the old file.
  // (Guarded once it is ours: an entry of that name that someone else
  // made is never touched.)
  for (int attempt = 0; attempt < hidden_tries; ++attempt) {
    const std::string name = next_hidden_name();
    const int linked = link_anonymous(fd_.get(), dir, name);
    if (linked == EEXIST) continue;
    if (linked != 0) return linked;
    guard_hidden(dir, name);
    const int named = ::give_name(dir, name.c_str(), dir, base_.c_str(), true);
    if (named != 0) unlinkat(dir, name.c_str(), 0);
    unguard_hidden();
    return named;
  }
  return EEXIST;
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
  const int named = give_name();
  if (named != 0) {
    const Problem problem = named == EIO || named == ENOSPC || named == EDQUOT
                                ? Problem{"cannot write " + path_ + ": " + reason(named)}
                                : naming_problem(path_, named);
    return Problem{problem.text + abandon()};
  }
  finished_ = true;
  // The private directory is empty now, and a later run removes it should
  // that fail.
  (void)abandon();
  if (const int synced = sync_directory(directory_.get()); synced != 0)
    return Problem{"cannot put " + path_ + " on disk: " + reason(synced)};
  return {};
}

std::string OutputFile::abandon() {
  if (!finished_) fd_.close();
  return hidden_.remove(directory_.get(), shown_as_);
}

// ---- A set of stills -------------------------------------------------------------

Result<std::unique_ptr<OutputStills>> OutputStills::create(const std::string& directory,
                                                           std::vector<std::string> names,
                                                           bool force) {
  const std::string first = names.empty() ? directory : directory + names.front();
  Result<Descriptor> opened = open_directory(directory, first);
  if (!opened) return opened.problem();
  for (const std::string& name : names)
    if (Result<> free = name_free(opened->get(), name, directory + name, force); !free)
      return free.problem();
  take_signals();
  std::unique_ptr<OutputStills> stills(new OutputStills);
  stills->note_ = remove_leftovers(opened->get(), directory);
  stills->directory_ = std::move(*opened);
  stills->shown_as_ = directory;
  stills->names_ = std::move(names);
  stills->replace_ = force;
  Result<HiddenDirectory> hidden = HiddenDirectory::make(stills->directory_.get(), first);
  if (!hidden) return hidden.problem();
  stills->hidden_ = std::move(*hidden);
  return stills;
}

OutputStills::~OutputStills() { abandon(); }

std::string OutputStills::abandon() { return hidden_.remove(directory_.get(), shown_as_); }

Result<std::unique_ptr<OutputFile>> OutputStills::still(size_t index) const {
  std::unique_ptr<OutputFile> file(new OutputFile);
  file->path_ = shown_as_ + names_[index];
  file->shown_as_ = shown_as_;
  file->base_ = names_[index];
  file->replace_ = replace_;
  file->still_ = true;
  const int directory = fcntl(directory_.get(), F_DUPFD_CLOEXEC, 0);
  const int fd = openat(hidden_.fd(), names_[index].c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  file->directory_ = Descriptor(directory);
  file->fd_ = Descriptor(fd);
  if (directory < 0 || fd < 0)
    return Problem{"cannot create " + file->path_ + ": " + reason(errno)};
  return file;
}

// Names still `index`; with --force the file it replaces is linked into the
// hidden directory first, so that it can be put back. 0 or the errno.
int OutputStills::name_still(size_t index, bool& backed_up) {
  const int dir = directory_.get(), hidden = hidden_.fd();
  const char* name = names_[index].c_str();
  backed_up = false;
  if (replace_ && linkat(dir, name, hidden, backup_name(index).c_str(), 0) != 0) {
    // A directory cannot be linked, nor replaced by a still.
    struct stat target;
    if (errno == EPERM && fstatat(dir, name, &target, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(target.st_mode))
      return EISDIR;
    if (errno != ENOENT) return errno;
  } else {
    backed_up = replace_;
  }
  return give_name(hidden, name, dir, name, replace_);
}

// Takes back stills 0 to named - 1, newest first: each put back as the file
// it replaced, or removed. The count of those that could not be.
size_t OutputStills::take_back(size_t named, const std::vector<bool>& backed_up) {
  size_t failed = 0;
  for (size_t k = named; k-- > 0;) {
    const char* name = names_[k].c_str();
    const bool undone =
        backed_up[k] ? renameat(hidden_.fd(), backup_name(k).c_str(), directory_.get(), name) == 0
                     : unlinkat(directory_.get(), name, 0) == 0;
    if (!undone) ++failed;
  }
  return failed;
}

Result<> OutputStills::finish() {
  // On disk before any is named: one sync of their file system rather than
  // one a still.
  if (syncfs(hidden_.fd()) != 0)
    return Problem{"cannot write " + shown_as_ + names_.front() +
                   " and the stills after it: " + reason(errno) + abandon()};
  SignalHold hold;
  std::vector<bool> backed_up(names_.size());
  for (size_t k = 0; k < names_.size(); ++k) {
    bool backed = false;
    const int error = name_still(k, backed);
    backed_up[k] = backed;
    if (error == 0 && !hold.interrupted()) continue;
    const size_t failed = take_back(error == 0 ? k + 1 : k, backed_up);
    std::string text = naming_problem(shown_as_ + names_[k], error).text;
    if (failed > 0)
      text +=
          "; " + std::to_string(failed) + " of the stills named before it could not be taken back";
    return Problem{text + abandon()};
  }
  // What is left in the hidden directory now are the backups of the files
  // replaced, and a later run removes it should that fail.
  (void)abandon();
  if (const int synced = sync_directory(directory_.get()); synced != 0)
    return Problem{"cannot put the stills on disk: " + reason(synced)};
  return {};
}
