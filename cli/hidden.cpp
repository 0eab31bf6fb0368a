// SPDX-License-Identifier: GPL-3.0-or-later
// Hidden names, and hidden directories removed through their descriptors.
// A hidden directory is emptied with getdents64 on a plain buffer, since
// opendir allocates and the signal handler may not; and through its own
// descriptor, so that whatever someone may have put under its name
// meanwhile is never emptied.
#include "cli/hidden.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr char prefix[] = ".vortalis-render-";

std::atomic<unsigned> hidden_count{0};

bool is_digits(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The fixed entries, in the order they are removed, after all others.
constexpr const char* removed_last[] = {new_journal_name, journal_name, hidden_file_name,
                                        whole_mark_name, hidden_lock_name};

bool is_removed_last(const char* name) {
  for (const char* last : removed_last)
    if (std::strcmp(name, last) == 0) return true;
  return false;
}

// Removes every entry of the directory open at `fd`, the fixed ones last.
// Entries are removed while the directory is read, so it is read again
// until nothing is left.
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
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
            is_removed_last(entry->d_name))
          continue;
        removed = unlinkat(fd, entry->d_name, 0) == 0 || removed;
      }
    }
    if (!removed) break;
  }
  for (const char* last : removed_last) unlinkat(fd, last, 0);
}

}  // namespace

std::string next_hidden_name() {
  return prefix + std::to_string(getpid()) + "-" + std::to_string(hidden_count++);
}

bool is_hidden_name(std::string_view name) {
  if (name.substr(0, sizeof prefix - 1) != prefix) return false;
  name.remove_prefix(sizeof prefix - 1);
  const size_t dash = name.find('-');
  return dash != std::string_view::npos && is_digits(name.substr(0, dash)) &&
         is_digits(name.substr(dash + 1));
}

int remove_hidden(int directory, const char* name, int fd) {
  empty_directory(fd);
  return unlinkat(directory, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : errno;
}
