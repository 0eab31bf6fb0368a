// SPDX-License-Identifier: GPL-3.0-or-later
// The lock file is opened without following a link and without blocking
// (a FIFO planted under its name does not hang the run); a name that stands
// for anything but a regular file refuses the run. The digest is FNV-1a of
// 64 bits, the same on every host, so that runs on all hosts that share a
// directory meet at one file.
#include "cli/outputlock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/filelock.h"
#include "cli/guard.h"
#include "cli/stillnames.h"

namespace {

constexpr char lock_prefix[] = ".vortalis-render-lock-";
constexpr size_t digest_digits = 16;
// Tries to lock a file of the right name before giving up, should runs
// that finish remove it again and again meanwhile.
constexpr int lock_tries = 100;

std::string lock_file_name(const std::string& key) {
  uint64_t digest = 0xcbf29ce484222325u;
  for (unsigned char c : key) digest = (digest ^ c) * 0x100000001b3u;
  char hex[digest_digits + 1];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  return lock_prefix + std::string(hex);
}

}  // namespace

std::string file_lock_key(const std::string& name) { return "file:" + name; }

std::string stills_lock_key(const std::string& pattern) {
  return "stills:" + still_pattern_key(pattern);
}

bool is_lock_file_name(std::string_view name) {
  if (name.substr(0, sizeof lock_prefix - 1) != lock_prefix) return false;
  name.remove_prefix(sizeof lock_prefix - 1);
  return name.size() == digest_digits &&
         name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

Result<OutputLock> OutputLock::take(int directory, const std::string& key, int64_t first,
                                    int64_t count, const std::string& shown, bool wait) {
  OutputLock lock;
  lock.name_ = lock_file_name(key);
  const auto problem = [&](int error) {
    return Problem{"cannot lock " + shown + ": " + std::strerror(error)};
  };
  const char* name = lock.name_.c_str();
  constexpr int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < lock_tries; ++attempt) {
    int fd = openat(directory, name, flags | O_CREAT | O_EXCL, 0666);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST) fd = openat(directory, name, flags);
    const int error = errno;
    if (fd < 0 && error == ENOENT) continue;
    if (fd < 0) return problem(error);
    Descriptor file(fd);
    struct stat opened;
    if (fstat(fd, &opened) != 0) return problem(errno);
    if (!S_ISREG(opened.st_mode))
      return Problem{"cannot lock " + shown + ": " + lock.name_ + " beside it is not a file"};
    // Whatever the umask, so that every user's runs can lock it.
    if (made && fchmod(fd, 0666) != 0) return problem(errno);
    const int locked = lock_open_file(fd, first, count, wait);
    if (locked == EAGAIN)
      return Problem{shown + " is being written by another run of vortalis-render"};
    if (locked != 0) return problem(locked);
    if (!names_open_file(directory, name, fd)) continue;
    const int kept = fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return problem(errno);
    lock.directory_ = Descriptor(kept);
    lock.fd_ = std::move(file);
    guard_lock(lock.directory_.get(), lock.name_, lock.fd_.get());
    return lock;
  }
  return problem(EAGAIN);
}

void OutputLock::release() {
  if (!fd_.valid()) return;
  unguard_lock();
  drop_lock_file(directory_.get(), name_.c_str(), fd_.get());
  fd_.close();
  directory_.close();
}

bool await_output(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string key = file_lock_key(path.substr(slash + 1));
  const Descriptor opened(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return false;
  if (OutputLock::take(opened.get(), key, 0, 0, "")) return false;
  return bool(OutputLock::take(opened.get(), key, 0, 0, "", true));
}

bool remove_stale_lock(int directory, const char* name) {
  const int fd = openat(directory, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  Descriptor file(fd);
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid() ||
      opened.st_size != 0 || opened.st_nlink != 1 || lock_open_file(fd) != 0 ||
      !names_open_file(directory, name, fd))
    return false;
  return unlinkat(directory, name, 0) == 0;
}
