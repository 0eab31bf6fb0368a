// Drawing the monitor's picture. A text cell's attribute holds the
// foreground in bits 0-3, the background in bits 4-6 and blink in bit 7
// (blink enabled, as after a mode set); the normal cursor is the underline
// on scan lines 13 and 14 of the 16-line cell, in the cell's foreground.
#include "platform/sdl/picture.h"

#include <cstring>
#include <mutex>

namespace pc::sdl {

namespace {
constexpr int cursor_first_line = 13, cursor_last_line = 14;
constexpr uint8_t blink_bit = 0x80;

// Packs as 0x00RRGGBB with the top byte zero: (0xAA, 0x55, 0x00) gives 0x00AA5500. Each byte is
// widened before its shift.
uint32_t rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

uint32_t text_rgb(int colour) {
  const uint8_t* c = text_palette_rgb[colour & 0x0F];
  return rgb(c[0], c[1], c[2]);
}

// Paints every cell whole, background included, so nothing of an earlier picture in `out` shows
// through. `pitch` counts pixels, not bytes, from one line to the next.
void draw_text(const Frame& frame, BlinkPhase blink, uint32_t* out, int pitch) {
  // The frame's cursor position counts from 1, the loops from 0.
  const int cursor_row = frame.cursor_row - 1, cursor_column = frame.cursor_column - 1;
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = frame.text[row][column];
      // Attribute 0x9E, for example, gives foreground 14, background 1 and the blink bit set; the
      // mask 0x07 keeps that bit out of the background.
      const uint32_t fore = text_rgb(cell.attribute & 0x0F);
      const uint32_t back = text_rgb((cell.attribute >> 4) & 0x07);
      const bool hidden = (cell.attribute & blink_bit) && !blink.text_on;
      const bool cursor_here = frame.cursor_shape == cursor_normal && blink.cursor_on &&
                               row == cursor_row && column == cursor_column;
      const uint8_t* glyph = &font_8x16[cell.character * text_glyph_height];
      // Row 2, column 3 starts 2 * 16 lines down and 3 * 8 pixels in.
      uint32_t* cell_out = out + ptrdiff_t(row) * text_glyph_height * pitch + column * text_glyph_width;
      for (int line = 0; line < text_glyph_height; ++line) {
        uint8_t bits = hidden ? 0 : glyph[line];
        // Comes after the blink test, so the cursor stays visible on a character that is blinked
        // off.
        if (cursor_here && line >= cursor_first_line && line <= cursor_last_line) bits = 0xFF;
        uint32_t* p = cell_out + ptrdiff_t(line) * pitch;
        // Bit 7 is the leftmost pixel: bits 0xC0 paint the first two pixels in the foreground.
        for (int x = 0; x < text_glyph_width; ++x) p[x] = (bits & (0x80 >> x)) ? fore : back;
      }
    }
  }
}

// The phases that the text screen shows: the cursor's only when there is
// one, the characters' only when one of them blinks.
BlinkPhase relevant_blink(const Frame& frame, BlinkPhase blink) {
  // A phase that changes nothing visible is forced to false, so that same_picture doesn't see a
  // difference when it flips.
  bool any_blinking = false;
  for (const auto& row : frame.text)
    for (const TextCell& cell : row) any_blinking |= (cell.attribute & blink_bit) != 0;
  return {frame.cursor_shape == cursor_normal && blink.cursor_on, any_blinking && blink.text_on};
}

void draw_graphics(const Frame& frame, uint32_t* out, int pitch) {
  const uint8_t* source = frame.pixels.data();
  for (int y = 0; y < frame.height; ++y) {
    uint32_t* p = out + ptrdiff_t(y) * pitch;
    const uint8_t* s = source + ptrdiff_t(y) * frame.width;
    for (int x = 0; x < frame.width; ++x) p[x] = frame.dac_rgb[s[x]];
  }
}
}  // namespace

// Mode, size, palette and text are read under one lock, so they belong together. Pixels are copied
// after it is released, sized by the frame's own width and height.
void capture(const Machine& machine, Frame& frame) {
  {
    std::lock_guard guard(machine.lock);
    frame.video_mode = machine.video_mode;
    frame.width = machine.width;
    frame.height = machine.height;
    for (int i = 0; i < 256; ++i) {
      const Rgb6& e = machine.dac[i];
      frame.dac_rgb[i] =
          rgb(dac_to_8bit(e.red & 0x3F), dac_to_8bit(e.green & 0x3F), dac_to_8bit(e.blue & 0x3F));
    }
    // Width 0 means the text screen; in graphics the frame's text and cursor fields keep their
    // earlier values.
    if (frame.width == 0) {
      std::memcpy(frame.text, machine.text, sizeof frame.text);
      frame.cursor_column = machine.cursor_column;
      frame.cursor_row = machine.cursor_row;
      frame.cursor_shape = machine.cursor_shape;
    }
  }
  if (frame.width > 0 && frame.height > 0) {
    frame.pixels.resize(size_t(frame.width) * size_t(frame.height));
    machine.copy_video(0, uint32_t(frame.pixels.size()), frame.pixels.data());
  }
}

// Both phases start on at time 0 and flip at their own intervals, counted in whole display frames.
BlinkPhase blink_phase(int64_t milliseconds) {
  const int64_t frames = milliseconds * vga_frames_per_second / 1000;
  return {(frames / cursor_blink_frames) % 2 == 0, (frames / text_blink_frames) % 2 == 0};
}

bool same_picture(const Frame& a, BlinkPhase a_blink, const Frame& b, BlinkPhase b_blink) {
  if (a.video_mode != b.video_mode || a.width != b.width || a.height != b.height) return false;
  // Text compares no palette, since draw_text takes its colours from the fixed table; graphics
  // ignores blink and cursor.
  if (a.width == 0)
    return relevant_blink(a, a_blink) == relevant_blink(b, b_blink) && a.cursor_column == b.cursor_column &&
           a.cursor_row == b.cursor_row && a.cursor_shape == b.cursor_shape &&
           std::memcmp(a.text, b.text, sizeof a.text) == 0;
  return std::memcmp(a.dac_rgb, b.dac_rgb, sizeof a.dac_rgb) == 0 && a.pixels == b.pixels;
}

void draw(const Frame& frame, BlinkPhase blink, uint32_t* out, int pitch) {
  // The size check keeps draw_graphics from reading past the end of `pixels`.
  if (frame.width > 0 && frame.height > 0 &&
      frame.pixels.size() >= size_t(frame.width) * size_t(frame.height))
    draw_graphics(frame, out, pitch);
  else
    draw_text(frame, blink, out, pitch);
}

}  // namespace pc::sdl
