// SPDX-License-Identifier: GPL-3.0-or-later
// The text console: the 80 x 25 screen of character and attribute cells,
// its cursor, coloured print (conio's direct writes in the current colours)
// and standard print (DOS's standard output, through the BIOS teletype).
//
// Standard print writes light grey on black. In mode 13h the BIOS teletype
// draws its characters into the picture as 8 x 8 glyphs on a 40 x 25 grid,
// in the foreground colour of that attribute on colour 0; in the VESA modes
// it has no font to draw with and only moves the cursor. Both prints share
// the one cursor, as conio and the BIOS do.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/private/core.h"

namespace pc {

namespace {

constexpr uint8_t bel = 7, backspace = 8, tab = 9, line_feed = 10, carriage_return = 13;
constexpr int tab_stop = 8;
constexpr int vga_glyph_pixels = 8;
constexpr int vga_grid_columns = 40;
constexpr uint8_t blink_and_foreground = 0x8F;

int grid_columns(const Machine& m) {
  return m.video_mode == bios_mode_vga ? vga_grid_columns : text_columns;
}

bool in_text_mode(const Machine& m) { return m.width == 0; }

uint8_t current_attribute(const Machine& m) {
  return uint8_t(((m.text_background & 0x07) << 4) | (m.text_color & blink_and_foreground));
}

std::string format(const char* pattern, va_list values) {
  va_list again;
  va_copy(again, values);
  int length = std::vsnprintf(nullptr, 0, pattern, values);
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

void scroll_text(Machine& m, uint8_t attribute) {
  std::memmove(&m.text[0][0], &m.text[1][0], sizeof(TextCell) * text_columns * (text_rows - 1));
  for (TextCell& cell : m.text[text_rows - 1]) cell = TextCell{' ', attribute};
}

// Mode 13h: the picture moves up one row of glyphs; the new row is colour 0.
void scroll_vga(Machine& m) {
  uint8_t* vram = m.video_memory();
  const uint32_t glyph_row = uint32_t(m.width) * vga_glyph_pixels;
  const uint32_t screen = uint32_t(m.width) * uint32_t(m.height);
  for (uint32_t i = 0; i + glyph_row < screen; ++i)
    core::store_byte(vram + i, core::load_byte(vram + i + glyph_row));
  core::fill_bytes(vram + screen - glyph_row, glyph_row, 0);
  m.mark_video_changed(0, screen);
}

void draw_vga_glyph(Machine& m, uint8_t code, uint8_t fore, uint8_t back) {
  uint8_t* vram = m.video_memory();
  const uint8_t* glyph = &font_8x8[code * vga_glyph_pixels];
  uint32_t top = uint32_t(m.cursor_row - 1) * vga_glyph_pixels * uint32_t(m.width) +
                 uint32_t(m.cursor_column - 1) * vga_glyph_pixels;
  for (int r = 0; r < vga_glyph_pixels; ++r)
    for (int b = 0; b < vga_glyph_pixels; ++b)
      core::store_byte(vram + top + uint32_t(r) * uint32_t(m.width) + uint32_t(b),
                       (glyph[r] & (0x80 >> b)) ? fore : back);
  const uint32_t last_row = top + uint32_t(vga_glyph_pixels - 1) * uint32_t(m.width);
  m.mark_video_changed(top, last_row + vga_glyph_pixels);
}

enum class Print { standard, colored };

void scroll(Machine& m, Print print) {
  if (print == Print::standard && m.video_mode == bios_mode_vga)
    scroll_vga(m);
  else if (print == Print::standard && !in_text_mode(m))
    return;  // nothing drawn in the VESA modes, nothing to move
  else
    scroll_text(m, print == Print::standard ? core::standard_attribute : current_attribute(m));
}

void next_row(Machine& m, Print print) {
  if (++m.cursor_row > text_rows) {
    m.cursor_row = text_rows;
    scroll(m, print);
  }
}

void put_visible(Machine& m, uint8_t code, Print print) {
  if (m.cursor_column > grid_columns(m)) {
    m.cursor_column = 1;
    next_row(m, print);
  }
  if (print == Print::colored || in_text_mode(m)) {
    uint8_t attribute = print == Print::colored ? current_attribute(m) : core::standard_attribute;
    m.text[m.cursor_row - 1][m.cursor_column - 1] = TextCell{code, attribute};
  } else if (m.video_mode == bios_mode_vga) {
    draw_vga_glyph(m, code, core::standard_attribute & 0x0F, 0);
  }
  if (++m.cursor_column > grid_columns(m)) {
    m.cursor_column = 1;
    next_row(m, print);
  }
}

// One character through either print, with the control codes that DOS's
// console and conio act on. A BEL beeps outside the lock: it holds the
// program while it sounds.
void put(uint8_t code, Print print) {
  if (code == bel) {
    core::ring_bell();
    return;
  }
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  switch (code) {
    case line_feed:
      // DOS's standard output turns a line feed into carriage return and
      // line feed; conio moves straight down.
      if (print == Print::standard) m.cursor_column = 1;
      next_row(m, print);
      break;
    case carriage_return:
      m.cursor_column = 1;
      break;
    case backspace:
      if (m.cursor_column > 1) --m.cursor_column;
      break;
    case tab:
      if (print == Print::standard) {
        do put_visible(m, ' ', print);
        while ((m.cursor_column - 1) % tab_stop != 0);
        break;
      }
      put_visible(m, code, print);
      break;
    default:
      put_visible(m, code, print);
  }
}

void put_all(const std::string& text, Print print) {
  for (char c : text) put(uint8_t(c), print);
}

}  // namespace

void textcolor(int color) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.text_color = color & blink_and_foreground;
}

void textbackground(int color) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.text_background = color & 0x07;
}

void clrscr() {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  const TextCell blank{' ', current_attribute(m)};
  for (auto& row : m.text)
    for (TextCell& cell : row) cell = blank;
  m.cursor_column = m.cursor_row = 1;
}

void gotoxy(int column, int row) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  // conio ignores a position outside the screen.
  if (column < 1 || column > grid_columns(m) || row < 1 || row > text_rows) return;
  m.cursor_column = column;
  m.cursor_row = row;
}

void setcursortype(int shape) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.cursor_shape = shape;
}

void cprintf(const char* pattern, ...) {
  va_list values;
  va_start(values, pattern);
  std::string text = format(pattern, values);
  va_end(values);
  put_all(text, Print::colored);
}

void printf(const char* pattern, ...) {
  va_list values;
  va_start(values, pattern);
  std::string text = format(pattern, values);
  va_end(values);
  put_all(text, Print::standard);
}

uint16_t bios_readcharattr(uint8_t page) {
  (void)page;
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  int column = std::min(m.cursor_column, text_columns);
  const TextCell& cell = m.text[m.cursor_row - 1][column - 1];
  return uint16_t(cell.attribute << 8 | cell.character);
}

}  // namespace pc
