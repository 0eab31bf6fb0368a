// The output file through plain POSIX calls: lstat, mkostemp, mkdtemp,
// write, pread, fsync, renameat2 (or link), unlink.
#include "cli/outputfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>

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

void flush_buffer(OutputFile& file) {
  if (file.failed || file.used == 0) {
    file.used = 0;
    return;
  }
  if (!write_all(file.fd, file.buffer, file.used, file.error)) file.failed = true;
  file.used = 0;
}

void remove_written(OutputFile& file) {
  unguard(file.written);
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  unlink(file.written.c_str());
}

// Whether `path` may be made: free, or with --force anything but a
// directory. Without --force any entry takes the name, a dangling symbolic
// link included.
bool name_free(const std::string& path, bool force, std::string& problem) {
  struct stat target;
  if (!force) {
    if (lstat(path.c_str(), &target) != 0) return true;
    problem = path + " exists; --force replaces it";
    return false;
  }
  if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
    problem = "cannot replace " + path + ": it is a directory";
    return false;
  }
  return true;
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

std::string naming_problem(const std::string& path, int error) {
  if (error == EEXIST)
    return path + " was made by someone else meanwhile; it is left as it is (--force replaces it)";
  return "cannot name " + path + ": " + reason(error);
}

}  // namespace

bool open_output(OutputFile& file, const std::string& path, bool force, std::string& problem) {
  file.path = path;
  file.replace = force;
  if (!name_free(path, force, problem)) return false;
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) {
    problem = "cannot create " + path + ": no file name";
    return false;
  }
  std::string pattern = directory + "." + base + ".XXXXXX";
  file.fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (file.fd < 0) {
    problem = "cannot create " + path + ": " + reason(errno);
    return false;
  }
  file.written = pattern;
  return true;
}

void output_write(OutputFile& file, const void* bytes, size_t count) {
  if (file.failed) return;
  file.offset += count;
  const auto* from = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const size_t room = sizeof file.buffer - file.used;
    const size_t part = count < room ? count : room;
    std::memcpy(file.buffer + file.used, from, part);
    file.used += part;
    from += part;
    count -= part;
    if (file.used == sizeof file.buffer) flush_buffer(file);
    if (file.failed) return;
  }
}

bool output_read_back(OutputFile& file, uint64_t at, void* into, size_t count) {
  flush_buffer(file);
  if (file.failed) return false;
  auto* to = static_cast<uint8_t*>(into);
  while (count > 0) {
    const ssize_t n = pread(file.fd, to, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      file.failed = true;
      file.error = n < 0 ? errno : EIO;
      return false;
    }
    to += n;
    at += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool finish_output(OutputFile& file, std::string& problem) {
  flush_buffer(file);
  // The temporary was made for its owner alone.
  if (!file.failed && fchmod(file.fd, creation_mode()) != 0) {
    file.failed = true;
    file.error = errno;
  }
  // Errors of delayed writing show only here.
  if (!file.failed && fsync(file.fd) != 0) {
    file.failed = true;
    file.error = errno;
  }
  if (file.failed) {
    problem = "cannot write " + file.path + ": " + reason(file.error);
    remove_written(file);
    return false;
  }
  const int fd = file.fd;
  file.fd = -1;
  if (close(fd) != 0) {
    problem = "cannot write " + file.path + ": " + reason(errno);
    unguard(file.written);
    unlink(file.written.c_str());
    return false;
  }
  if (!file.deferred && !give_name(file.written, file.path, file.replace)) {
    problem = naming_problem(file.path, errno);
    unguard(file.written);
    unlink(file.written.c_str());
    return false;
  }
  unguard(file.written);
  return true;
}

void abandon_output(OutputFile& file) {
  if (file.fd >= 0) remove_written(file);
}

void guard_output(const OutputFile& file) { guard(file.written, guarding_file); }

// ---- A set of stills -------------------------------------------------------------

bool open_stills(OutputStills& stills, const std::string& directory, std::vector<std::string> names,
                 bool force, std::string& problem) {
  stills.directory = directory;
  stills.names = std::move(names);
  stills.replace = force;
  for (const std::string& name : stills.names)
    if (!name_free(directory + name, force, problem)) return false;
  std::string pattern = directory + ".vortalis-render.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    const std::string first = stills.names.empty() ? directory : directory + stills.names.front();
    problem = "cannot create " + first + ": " + reason(errno);
    return false;
  }
  stills.hidden = pattern;
  return true;
}

bool open_still(const OutputStills& stills, size_t index, OutputFile& file, std::string& problem) {
  file.path = stills.directory + stills.names[index];
  file.written = stills.hidden + "/" + stills.names[index];
  file.replace = false;
  file.deferred = true;
  file.fd = open(file.written.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file.fd >= 0) return true;
  problem = "cannot create " + file.path + ": " + reason(errno);
  return false;
}

bool finish_stills(OutputStills& stills, std::string& problem) {
  for (size_t k = 0; k < stills.names.size(); ++k) {
    const std::string name = stills.directory + stills.names[k];
    if (give_name(stills.hidden + "/" + stills.names[k], name, stills.replace)) continue;
    problem = naming_problem(name, errno);
    if (!stills.replace)
      for (size_t named = 0; named < k; ++named)
        unlink((stills.directory + stills.names[named]).c_str());
    abandon_stills(stills);
    return false;
  }
  abandon_stills(stills);
  return true;
}

void abandon_stills(OutputStills& stills) {
  unguard(stills.hidden);
  if (!stills.hidden.empty()) remove_directory(stills.hidden.c_str());
  stills.hidden.clear();
}

void guard_stills(const OutputStills& stills) { guard(stills.hidden, guarding_directory); }
