// SPDX-License-Identifier: GPL-3.0-or-later
// Hidden names, and hidden entries removed through the directory's
// descriptor. A hidden directory is emptied with getdents64 on a plain
// buffer, since opendir allocates and the signal handler may not; the search
// for leftovers, never run in a handler, reads the directory with readdir.
#include "cli/hidden.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr char prefix[] = ".vortalis-render-";
// The leftovers named in the line that tells of them; more are counted.
constexpr size_t most_named = 3;

std::atomic<unsigned> hidden_count{0};

bool is_digits(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The pid in a hidden name, or 0 when `name` is none.
pid_t hidden_pid(std::string_view name) {
  if (name.substr(0, sizeof prefix - 1) != prefix) return 0;
  name.remove_prefix(sizeof prefix - 1);
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || !is_digits(name.substr(0, dash)) ||
      !is_digits(name.substr(dash + 1)))
    return 0;
  long pid = 0;
  for (char c : name.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

// A process of that id is there (perhaps another user's: EPERM).
bool runs(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Removes every entry of the directory open at `fd`. Entries are removed
// while the directory is read, so it is read again until nothing is left.
void empty_directory(int fd) {
  constexpr int most_passes = 16;
  alignas(dirent64) char entries[4096];
  for (int pass = 0; pass < most_passes; ++pass) {
    bool removed = false;
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = getdents64(fd, entries, sizeof entries)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        removed = unlinkat(fd, entry->d_name, 0) == 0 || removed;
      }
    }
    if (!removed) break;
  }
}

std::vector<std::string> hidden_entries(int directory) {
  std::vector<std::string> names;
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return names;
  }
  while (const dirent* entry = readdir(listing))
    if (hidden_pid(entry->d_name) != 0) names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

}  // namespace

std::string next_hidden_name() {
  return prefix + std::to_string(getpid()) + "-" + std::to_string(hidden_count++);
}

int remove_hidden(int directory, const char* name) {
  const int fd = openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    if (errno != ENOTDIR && errno != ELOOP) return errno;
    return unlinkat(directory, name, 0) == 0 || errno == ENOENT ? 0 : errno;
  }
  empty_directory(fd);
  close(fd);
  return unlinkat(directory, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}

std::string remove_leftovers(int directory, const std::string& shown_as) {
  std::vector<std::string> removed;
  for (const std::string& name : hidden_entries(directory)) {
    const pid_t pid = hidden_pid(name);
    struct stat entry;
    if (pid == getpid() || runs(pid) ||
        fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        entry.st_uid != geteuid())
      continue;
    if (remove_hidden(directory, name.c_str()) == 0) removed.push_back(shown_as + name);
  }
  if (removed.empty()) return "";
  std::string line = "removed " + removed[0];
  const size_t named = std::min(removed.size(), most_named);
  for (size_t k = 1; k < named; ++k)
    line += (k + 1 == removed.size() ? " and " : ", ") + removed[k];
  if (removed.size() > named) line += " and " + std::to_string(removed.size() - named) + " more";
  return line + (removed.size() == 1 ? ", left by a run that ended" : ", left by runs that ended");
}
