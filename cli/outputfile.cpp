// The output file through plain POSIX calls: lstat, mkostemp, mkdtemp,
// write, pread, fsync, renameat2 (or link), unlink.
#include "cli/outputfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <utility>

namespace {

// What the signal handler removes: a copy of the name in static storage,
// since the handler may use nothing else.
enum Guard : int { unguarded, guarding_file, guarding_directory };
char guarded_name[PATH_MAX + 1];
volatile sig_atomic_t guarded = unguarded;

// Empties and removes a directory with calls that are safe in a signal
// handler: no opendir (it allocates), only getdents64 on a plain buffer.
// Entries are removed while the directory is read, so it is read again
// until nothing is left.
void remove_directory(const char* path) {
  constexpr int most_passes = 16;
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    alignas(dirent64) char entries[4096];
    for (int pass = 0; pass < most_passes; ++pass) {
      bool removed = false;
      lseek(fd, 0, SEEK_SET);
      for (ssize_t n; (n = getdents64(fd, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
          at += entry->d_reclen;
          if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
          removed = unlinkat(fd, entry->d_name, 0) == 0 || removed;
        }
      }
      if (!removed) break;
    }
    close(fd);
  }
  rmdir(path);
}

void on_signal(int signal) {
  if (guarded == guarding_file) unlink(guarded_name);
  if (guarded == guarding_directory) remove_directory(guarded_name);
  // The handler was reset to the default on entry: raising the signal
  // again ends the program the way the signal would have.
  raise(signal);
}

// Stops guarding `path`; a guard on anything else (the stills' directory
// while one of its stills is finished) stays.
void unguard(const std::string& path) {
  if (guarded != unguarded && path == guarded_name) guarded = unguarded;
}

void guard(const std::string& path, Guard kind) {
  // Past the size limit write() then fails with EFBIG, and the file is
  // removed like any other that could not be written.
  signal(SIGXFSZ, SIG_IGN);
  if (path.size() > PATH_MAX) return;
  guarded = unguarded;
  std::memcpy(guarded_name, path.c_str(), path.size() + 1);
  guarded = kind;
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // A signal ignored by whoever started the program (nohup, a background
  // job) stays ignored.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

std::string reason(int error) { return std::strerror(error); }

mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool write_all(int fd, const uint8_t* bytes, size_t count, int& error) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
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

// Whether `path` may be made: free, or with --force anything but a
// directory. Without --force any entry takes the name, a dangling symbolic
// link included.
Result<> name_free(const std::string& path, bool force) {
  struct stat target;
  if (!force) {
    if (lstat(path.c_str(), &target) != 0) return {};
    return Problem{path + " exists; --force replaces it"};
  }
  if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
    return Problem{"cannot replace " + path + ": it is a directory"};
  return {};
}

// Gives the finished file `from` the name `to`; false with errno set.
// Without `replace` an existing `to` is never touched: renameat2 refuses it,
// and where the file system has no such rename a hard link does.
bool give_name(const std::string& from, const std::string& to, bool replace) {
  if (replace) return rename(from.c_str(), to.c_str()) == 0;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

Problem naming_problem(const std::string& path, int error) {
  if (error == EEXIST)
    return Problem{
        path + " was made by someone else meanwhile; it is left as it is (--force replaces it)"};
  return Problem{"cannot name " + path + ": " + reason(error)};
}

}  // namespace

// ---- One file --------------------------------------------------------------------

Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path, bool force) {
  if (Result<> free = name_free(path, force); !free) return free.problem();
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return Problem{"cannot create " + path + ": no file name"};
  std::string pattern = directory + "." + base + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Problem{"cannot create " + path + ": " + reason(errno)};
  std::unique_ptr<OutputFile> file(new OutputFile);
  file->fd_ = fd;
  file->path_ = path;
  file->written_ = pattern;
  file->replace_ = force;
  guard(file->written_, guarding_file);
  return file;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) remove_written();
}

void OutputFile::fail(int error) {
  failed_ = true;
  error_ = error;
}

void OutputFile::flush() {
  if (!failed_ && used_ > 0 && !write_all(fd_, buffer_, used_, error_)) failed_ = true;
  used_ = 0;
}

void OutputFile::remove_written() {
  unguard(written_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  unlink(written_.c_str());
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
    const ssize_t n = pread(fd_, to, count, static_cast<off_t>(at));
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

Result<> OutputFile::finish() {
  flush();
  // The temporary was made for its owner alone.
  if (!failed_ && fchmod(fd_, creation_mode()) != 0) fail(errno);
  // Errors of delayed writing show only here.
  if (!failed_ && fsync(fd_) != 0) fail(errno);
  if (failed_) return write_problem();
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) {
    fail(errno);
    remove_written();
    return write_problem();
  }
  if (!deferred_ && !give_name(written_, path_, replace_)) {
    const Problem problem = naming_problem(path_, errno);
    remove_written();
    return problem;
  }
  unguard(written_);
  return {};
}

// ---- A set of stills -------------------------------------------------------------

Result<std::unique_ptr<OutputStills>> OutputStills::create(const std::string& directory,
                                                           std::vector<std::string> names,
                                                           bool force) {
  for (const std::string& name : names)
    if (Result<> free = name_free(directory + name, force); !free) return free.problem();
  std::string pattern = directory + ".vortalis-render.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    const std::string first = names.empty() ? directory : directory + names.front();
    return Problem{"cannot create " + first + ": " + reason(errno)};
  }
  std::unique_ptr<OutputStills> stills(new OutputStills);
  stills->directory_ = directory;
  stills->names_ = std::move(names);
  stills->hidden_ = pattern;
  stills->replace_ = force;
  guard(stills->hidden_, guarding_directory);
  return stills;
}

OutputStills::~OutputStills() { remove_hidden(); }

void OutputStills::remove_hidden() {
  unguard(hidden_);
  if (!hidden_.empty()) remove_directory(hidden_.c_str());
  hidden_.clear();
}

Result<std::unique_ptr<OutputFile>> OutputStills::still(size_t index) const {
  std::unique_ptr<OutputFile> file(new OutputFile);
  file->path_ = directory_ + names_[index];
  file->written_ = hidden_ + "/" + names_[index];
  file->deferred_ = true;
  file->fd_ = open(file->written_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file->fd_ < 0) return Problem{"cannot create " + file->path_ + ": " + reason(errno)};
  return file;
}

Result<> OutputStills::finish() {
  for (size_t k = 0; k < names_.size(); ++k) {
    const std::string name = directory_ + names_[k];
    if (give_name(hidden_ + "/" + names_[k], name, replace_)) continue;
    const Problem problem = naming_problem(name, errno);
    if (!replace_)
      for (size_t named = 0; named < k; ++named) unlink((directory_ + names_[named]).c_str());
    remove_hidden();
    return problem;
  }
  remove_hidden();
  return {};
}
