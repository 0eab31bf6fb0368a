// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh empty directory to work in for the length of a test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

// Construction moves the whole process into the new directory and destruction moves it back, so
// relative file names land there and instances must nest.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vortalis-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the mutable buffer.
    path_ = mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // A test may have removed write permission, which would block deleting the contents.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
