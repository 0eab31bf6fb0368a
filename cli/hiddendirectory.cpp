// SPDX-License-Identifier: GPL-3.0-or-later
// The directory is made under a fresh hidden name, another if someone has
// taken it, and guarded only once it is ours: an entry of that name that
// someone else made is never touched. It is ours once this run has made its
// lock file, locked it, and found it still there: a later run that found the
// directory empty in the meantime removes it, and one that judged it a
// leftover holds or has removed the lock file.
#include "cli/hiddendirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/filelock.h"
#include "cli/guard.h"
#include "cli/hidden.h"
#include "record/quoting.h"

namespace {

// Locks the lock file in the hidden directory open at `hidden`, made here
// when `make`; its descriptor, or none and the errno in `error`.
Descriptor lock_hidden(int hidden, bool make, int& error) {
  Descriptor lock(openat(
      hidden, hidden_lock_name,
      O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (make ? O_CREAT | O_EXCL : 0),
      0600));
  struct stat file;
  if (!lock.valid() || fstat(lock.get(), &file) != 0) {
    error = errno == ELOOP ? EPERM : errno;
    return Descriptor();
  }
  if (!S_ISREG(file.st_mode) || file.st_uid != geteuid()) {
    error = EPERM;
    return Descriptor();
  }
  if ((error = lock_open_file(lock.get())) != 0) return Descriptor();
  if (!names_open_file(hidden, hidden_lock_name, lock.get())) {
    error = ENOENT;
    return Descriptor();
  }
  return lock;
}

}  // namespace

Result<HiddenDirectory> HiddenDirectory::make(int directory, const std::string& failure) {
  std::string first;
  for (int attempt = 0; attempt < hidden_tries; ++attempt) {
    HiddenDirectory hidden;
    hidden.name_ = next_hidden_name();
    if (first.empty()) first = hidden.name_;
    const auto problem = [&](int error) { return Problem{failure + ": " + std::strerror(error)}; };
    if (mkdirat(directory, hidden.name_.c_str(), 0700) != 0) {
      const int error = errno;
      if (error == EEXIST) continue;
      return problem(error);
    }
    const int fd =
        openat(directory, hidden.name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    // Gone or replaced meanwhile, it is not ours.
    if (fd < 0 && (error == ENOENT || error == ENOTDIR || error == ELOOP)) continue;
    if (fd < 0) return problem(error);
    hidden.fd_ = Descriptor(fd);
    int lock_error = 0;
    hidden.lock_ = lock_hidden(fd, true, lock_error);
    if (!hidden.lock_.valid() && (lock_error == ENOENT || lock_error == EEXIST ||
                                  lock_error == EAGAIN || lock_error == EPERM))
      continue;
    if (!hidden.lock_.valid()) return problem(lock_error);
    guard_hidden(directory, hidden.name_, fd);
    return hidden;
  }
  return Problem{failure + ": the hidden names beside it, " + quoted(first) + " and the " +
                 std::to_string(hidden_tries - 1) + " after it, are all taken"};
}

int HiddenDirectory::claim(const std::string& name, Descriptor fd, HiddenDirectory& taken) {
  int error = 0;
  Descriptor lock = lock_hidden(fd.get(), false, error);
  if (!lock.valid()) return error;
  taken.fd_ = std::move(fd);
  taken.lock_ = std::move(lock);
  taken.name_ = name;
  return 0;
}

std::string HiddenDirectory::remove(int directory, const std::string& shown_as) {
  if (name_.empty()) return "";
  unguard_hidden();
  const int error = remove_hidden(directory, name_.c_str(), fd_.get());
  fd_.close();
  lock_.close();
  const std::string name = std::exchange(name_, "");
  if (error == 0) return "";
  return "; " + quoted(shown_as + name) + " is left behind (" + std::strerror(error) +
         "), for a later run to remove";
}

void HiddenDirectory::keep() {
  if (name_.empty()) return;
  unguard_hidden();
  fd_.close();
  lock_.close();
  name_.clear();
}
