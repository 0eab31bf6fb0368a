// SPDX-License-Identifier: GPL-3.0-or-later
// The directory is made under a fresh hidden name, another if someone has
// taken it, and guarded only once it is ours: an entry of that name that
// someone else made is never touched.
#include "cli/hiddendirectory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/guard.h"
#include "cli/hidden.h"

Result<HiddenDirectory> HiddenDirectory::make(int directory, const std::string& path) {
  HiddenDirectory hidden;
  int made = -1;
  for (int attempt = 0; attempt < hidden_tries && made != 0; ++attempt) {
    hidden.name_ = next_hidden_name();
    made = mkdirat(directory, hidden.name_.c_str(), 0700);
    if (made != 0 && errno != EEXIST) break;
  }
  const auto problem = [&] {
    return Problem{"cannot create " + path + ": " + std::strerror(errno)};
  };
  if (made != 0) return problem();
  const int fd =
      openat(directory, hidden.name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return problem();
  hidden.fd_ = Descriptor(fd);
  guard_hidden(directory, hidden.name_);
  return hidden;
}

std::string HiddenDirectory::remove(int directory, const std::string& shown_as) {
  if (name_.empty()) return "";
  unguard_hidden();
  fd_.close();
  const int error = remove_hidden(directory, name_.c_str());
  const std::string name = std::exchange(name_, "");
  if (error == 0) return "";
  return "; " + shown_as + name + " is left behind (" + std::strerror(error) +
         "), for a later run to remove";
}
