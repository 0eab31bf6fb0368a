// SPDX-License-Identifier: GPL-3.0-or-later
// The text screen through code page 437 into UTF-8. The cursor's row tells
// how far the output went: line feeds printed after the last text move it
// down without leaving a character, and they belong in the terminal too.
#include "platform/sdl/terminal.h"

#include <mutex>

namespace pc::sdl {

namespace {

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool blank(uint8_t c) { return c == ' ' || c == 0 || c == 0xFF; }

}  // namespace

std::string text_screen_utf8(const Machine& machine) {
  std::lock_guard guard(machine.lock);
  if (machine.width != 0) return {};
  auto row_length = [&](int row) {
    int length = text_columns;
    while (length > 0 && blank(machine.text[row][length - 1].character)) --length;
    return length;
  };
  // Rows counted from 0; the rows above the cursor's are all printed.
  int rows = machine.cursor_row - 1;
  if (machine.cursor_column > 1 || row_length(machine.cursor_row - 1) > 0)
    rows = machine.cursor_row;
  for (int row = rows; row < text_rows; ++row)
    if (row_length(row) > 0) rows = row + 1;
  std::string out;
  for (int row = 0; row < rows; ++row) {
    const int length = row_length(row);
    for (int column = 0; column < length; ++column)
      put_utf8(out, cp437_to_unicode(machine.text[row][column].character));
    out += '\n';
  }
  return out;
}

}  // namespace pc::sdl
