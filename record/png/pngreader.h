// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG file read back for what it records of itself: its size and the
// text of its "Description" chunk, as write_png (record/png/pngcoder.h) wrote
// them. Its pixels are not read.
#pragma once

#include <string>

#include "record/result.h"

struct PngRecord {
  int width = 0, height = 0;
  std::string description;  // "" when the file has none
};

// The record of the PNG file at `path`; the problem when it cannot be read
// or is no PNG file.
Result<PngRecord> read_png_record(const std::string& path);
