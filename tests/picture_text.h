// SPDX-License-Identifier: GPL-3.0-or-later
// Text read back from a picture: the characters drawn over it on colour 0,
// the ROM's 8 x 8 glyphs of mode 13h's standard output or the 8 x 16 ones
// of the VESA modes, cell by cell; '?' for a cell that holds no printable
// character.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/headless/session.h"
#include "platform/machine.h"

// `length` cells from `column`, `row` (both from 1) of the character grid.
inline std::string picture_text(const pc::headless::Session& session, int column, int row,
                                int length) {
  const int width = session.machine().width;
  const int height = width == 320 ? 8 : 16;
  const uint8_t* font = width == 320 ? pc::font_8x8 : pc::font_8x16;
  std::string text;
  for (int c = column; c < column + length; ++c) {
    uint8_t rows[16] = {};
    for (int r = 0; r < height; ++r)
      for (int b = 0; b < 8; ++b)
        if (session.pixel((c - 1) * 8 + b, (row - 1) * height + r) != 0)
          rows[r] |= uint8_t(0x80 >> b);
    char found = '?';
    for (int code = 32; code < 127 && found == '?'; ++code)
      if (std::equal(rows, rows + height, font + code * height)) found = static_cast<char>(code);
    text.push_back(found);
  }
  return text;
}
