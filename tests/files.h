// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files as the tests read and write them: as text (std::string) or
// as bytes (std::vector<uint8_t>), whichever a test compares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// The file at `path` whole; empty when it cannot be read.
template <class Contents = std::string>
Contents read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Contents(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `contents` as the whole of the file at `path`.
inline void write_file(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream(path, std::ios::binary).write(contents.data(), std::streamsize(contents.size()));
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& contents) {
  write_file(path,
             std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}
