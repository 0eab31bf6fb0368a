// SPDX-License-Identifier: GPL-3.0-or-later
// A picture as an 8-bit indexed PNG through libpng, with its palette and
// the text chunks that say what made it and how: the coder alone, between
// a source of rows and a sink of bytes that its caller gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "record/result.h"

// Keyword of the tEXt chunk that holds the picture's record (record/record.h).
inline constexpr char png_description_keyword[] = "Description";

// The two ends of the coder: where its bytes go and where its rows come from.
class PngEnds {
 public:
  virtual ~PngEnds() = default;
  // Appends bytes to the file.
  virtual void write(const void* bytes, size_t count) = 0;
  // A write has failed: nothing more is coded.
  virtual bool failed() const = 0;
  // Row `row` from the top, `width` bytes, waited for until it is whole.
  virtual const uint8_t* row(int row) = 0;
  // Row `row` is coded.
  virtual void coded(int row) { (void)row; }
};

struct PngPicture {
  int width = 0, height = 0;
  const uint8_t (*colors)[3] = nullptr;  // 256 entries of 6-bit red, green, blue
  std::string software;                  // "vortalis-render 1.0.0"
  std::string description;               // the record
};

// IHDR (8-bit, palette), PLTE with the 256 colours (6-bit values shifted
// left by 2, as in the GIF's table), tEXt "Software" and "Description",
// the rows in IDAT, IEND. Fails when libpng gives up (out of memory); a
// failed write shows in `ends`.
Result<> write_png(const PngPicture& picture, PngEnds& ends);
