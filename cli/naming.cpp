// SPDX-License-Identifier: GPL-3.0-or-later
// renameat2 and linkat on descriptors. The seam's own definition is weak,
// so that a program's definition replaces it at link time.
#include "cli/naming.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

int give_name(int from_directory, const char* from, int to_directory, const char* to,
              bool replace) {
  if (replace) return renameat(from_directory, from, to_directory, to) == 0 ? 0 : errno;
  if (renameat2(from_directory, from, to_directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (linkat(from_directory, from, to_directory, to, 0) != 0) return errno;
  unlinkat(from_directory, from, 0);
  return 0;
}

int sync_directory(int directory) {
  if (fsync(directory) == 0 || errno == EBADF || errno == EINVAL) return 0;
  return errno;
}

[[gnu::weak]] void naming_moment(NamingMoment, size_t) {}
