// SPDX-License-Identifier: GPL-3.0-or-later
// fcntl, fstat, fstatat and unlinkat on descriptors.
#include "cli/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int lock_open_file(int fd, int64_t first, int64_t count, bool wait) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = off_t(first);
  lock.l_len = off_t(count);
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno == EACCES ? EAGAIN : errno;
  }
}

bool names_open_file(int directory, const char* name, int fd) {
  struct stat named, open;
  return fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void drop_lock_file(int directory, const char* name, int fd) {
  struct stat file;
  // The whole file is this run's only when no other run holds any of it.
  if (lock_open_file(fd) == 0 && fstat(fd, &file) == 0 && file.st_uid == geteuid() &&
      names_open_file(directory, name, fd))
    unlinkat(directory, name, 0);
}
