// The output file through plain POSIX calls: open with O_EXCL, mkstemp,
// write, pread, fsync, rename, unlink.
#include "cli/outputfile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What the signal handler removes: a copy of the name in static storage,
// since the handler may use nothing else.
char guardedname[PATH_MAX + 1];
volatile sig_atomic_t guarded = 0;

void onsignal(int signal) {
  if (guarded) unlink(guardedname);
  // The handler was reset to the default on entry: raising the signal
  // again ends the program the way the signal would have.
  raise(signal);
}

void unguard() { guarded = 0; }

std::string reason(int error) { return std::strerror(error); }

mode_t creationmode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool writeall(int fd, const uint8_t* bytes, size_t count, int& error) {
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

void flushbuffer(OUTPUTFILE& file) {
  if (file.failed || file.used == 0) {
    file.used = 0;
    return;
  }
  if (!writeall(file.fd, file.buffer, file.used, file.error)) file.failed = true;
  file.used = 0;
}

void removewritten(OUTPUTFILE& file) {
  unguard();
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  unlink(file.written.c_str());
}

}  // namespace

bool openoutput(OUTPUTFILE& file, const std::string& path, bool force, std::string& problem) {
  file.path = path;
  if (!force) {
    file.fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd < 0) {
      const int error = errno;
      if (error == EEXIST)
        problem = path + " exists; --force replaces it";
      else
        problem = "cannot create " + path + ": " + reason(error);
      return false;
    }
    file.written = path;
    return true;
  }

  struct stat target;
  if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
    problem = "cannot replace " + path + ": it is a directory";
    return false;
  }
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

void outputwrite(OUTPUTFILE& file, const void* bytes, size_t count) {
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
    if (file.used == sizeof file.buffer) flushbuffer(file);
    if (file.failed) return;
  }
}

bool outputreadback(OUTPUTFILE& file, uint64_t at, void* into, size_t count) {
  flushbuffer(file);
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

bool finishoutput(OUTPUTFILE& file, std::string& problem) {
  flushbuffer(file);
  const bool replacing = file.written != file.path;
  if (!file.failed && replacing && fchmod(file.fd, creationmode()) != 0) {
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
    removewritten(file);
    return false;
  }
  const int fd = file.fd;
  file.fd = -1;
  if (close(fd) != 0) {
    problem = "cannot write " + file.path + ": " + reason(errno);
    unguard();
    unlink(file.written.c_str());
    return false;
  }
  if (replacing && rename(file.written.c_str(), file.path.c_str()) != 0) {
    problem = "cannot replace " + file.path + ": " + reason(errno);
    unguard();
    unlink(file.written.c_str());
    return false;
  }
  unguard();
  return true;
}

void abandonoutput(OUTPUTFILE& file) {
  if (file.fd >= 0) removewritten(file);
}

void guardoutput(const OUTPUTFILE& file) {
  // Past the size limit write() then fails with EFBIG, and the file is
  // removed like any other that could not be written.
  signal(SIGXFSZ, SIG_IGN);
  if (file.written.size() > PATH_MAX) return;
  std::memcpy(guardedname, file.written.c_str(), file.written.size() + 1);
  guarded = 1;
  struct sigaction action {};
  action.sa_handler = onsignal;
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
