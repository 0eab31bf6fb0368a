// SPDX-License-Identifier: GPL-3.0-or-later
// Faults that root never meets, staged for the unprivileged user `nobody`.
//
// Root may write into any directory and read any file, so a test of what
// happens when it cannot runs its `body` in a child process that has become
// nobody, and the body's account of what happened comes back as text.
// Without root, `body` runs here as it is. The child has no thread but its
// own, so a body draws its pictures on that one (nobody_threads): workers
// started before the fork are not there.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

// The threads that a body's pictures are computed on.
inline constexpr int nobody_threads = 1;

struct AsNobody {
  bool ran;  // false when the child could not become nobody or did not end well
  std::string account;
};

inline AsNobody as_nobody(const std::function<std::string()>& body) {
  constexpr uid_t nobody = 65534;
  if (geteuid() != 0) return {true, body()};
  int channel[2];
  if (pipe(channel) != 0) return {false, "no pipe"};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string account = "cannot become nobody";
    if (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0) account = body();
    (void)!write(channel[1], account.data(), account.size());
    _exit(0);
  }
  close(channel[1]);
  std::string account;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    account.append(buffer, size_t(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const bool ran =
      WIFEXITED(status) && WEXITSTATUS(status) == 0 && account != "cannot become nobody";
  return {ran, account};
}

// Whether a file can be created at `path` (and is then removed again).
inline bool can_create(const std::string& path) {
  if (std::FILE* probe = std::fopen(path.c_str(), "wbx")) {
    std::fclose(probe);
    std::remove(path.c_str());
    return true;
  }
  return false;
}

// `directory` made one that every user may enter and read, and none but
// root write into.
inline void make_unwritable(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
}
