// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the monitor's picture. A text cell's attribute holds the
// foreground in bits 0-3, the background in bits 4-6 and blink in bit 7
// (blink enabled, as after a mode set); the normal cursor is the underline
// on scan lines 13 and 14 of the 16-line cell, in the cell's foreground.
//
// A capture copies only the video memory that the machine marks as possibly
// changed (the spans window A has shown, and the BIOS's own drawing),
// comparing as it copies, so a still picture costs one window's worth a
// frame and a picture being drawn the rows its columns cross.
#include "platform/output/picture.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pc::output {

namespace {
// Keeps a copy of the machine's screen in a Frame and turns that copy into 32-bit pixels. capture
// refreshes the frame and reports what differed; draw and draw_rows then read only the frame, so
// they need no lock but depend on a capture having filled it. A frame width of 0 stands for text
// throughout and selects the cell path over the pixel path. blink_phase and visible_blink supply
// the blink state that text drawing takes, and caption and window_title build their strings from
// the same frame.
constexpr int cursor_first_line = 13, cursor_last_line = 14;
constexpr uint8_t blink_bit = 0x80;

uint32_t rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

uint32_t text_rgb(int color) {
  const uint8_t* c = text_palette_rgb[color & 0x0F];
  return rgb(c[0], c[1], c[2]);
}

// The frame's cursor position counts from 1, the loops from 0. `pitch` counts pixels, not bytes,
// and the output must hold 80 x 8 by 25 x 16 pixels.
void draw_text(const Frame& frame, BlinkPhase blink, uint32_t* out, int pitch) {
  const int cursor_row = frame.cursor_row - 1, cursor_column = frame.cursor_column - 1;
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = frame.text[row][column];
      const uint32_t fore = text_rgb(cell.attribute & 0x0F);
      const uint32_t back = text_rgb((cell.attribute >> 4) & 0x07);
      const bool hidden = (cell.attribute & blink_bit) && !blink.text_on;
      const bool cursor_here = frame.cursor_shape == cursor_normal && blink.cursor_on &&
                               row == cursor_row && column == cursor_column;
      const uint8_t* glyph = &font_8x16[cell.character * text_glyph_height];
      uint32_t* cell_out =
          out + ptrdiff_t(row) * text_glyph_height * pitch + column * text_glyph_width;
      for (int line = 0; line < text_glyph_height; ++line) {
        // A blinked-out character becomes all background. The cursor is applied afterwards, so it
        // still shows on such a cell.
        uint8_t bits = hidden ? 0 : glyph[line];
        if (cursor_here && line >= cursor_first_line && line <= cursor_last_line) bits = 0xFF;
        uint32_t* p = cell_out + ptrdiff_t(line) * pitch;
        for (int x = 0; x < text_glyph_width; ++x) p[x] = (bits & (0x80 >> x)) ? fore : back;
      }
    }
  }
}

// `out` receives `first_row` itself, hence the subtraction for the output but not for the source.
void draw_graphics(const Frame& frame, int first_row, int end_row, uint32_t* out, int pitch) {
  const uint8_t* source = frame.pixels.data();
  for (int y = first_row; y < end_row; ++y) {
    uint32_t* p = out + ptrdiff_t(y - first_row) * pitch;
    const uint8_t* s = source + ptrdiff_t(y) * frame.width;
    for (int x = 0; x < frame.width; ++x) p[x] = frame.dac_rgb[s[x]];
  }
}

// Also what keeps copy_changed from dividing by a width of 0.
bool has_pixels(const Frame& frame) {
  return frame.width > 0 && frame.height > 0 &&
         frame.pixels.size() >= size_t(frame.width) * size_t(frame.height);
}

// Copies bytes `range` of video memory, as far as the screen shown holds
// them, into the frame's pixels, comparing as it goes; widens `changes` to
// the rows where a byte differed.
void copy_changed(const Machine& machine, VideoRange range, Frame& frame, FrameChanges& changes) {
  const uint32_t start = frame.display_start;
  const uint32_t screen_bytes = uint32_t(frame.pixels.size());
  // Clamping before subtracting keeps the unsigned offset from wrapping when the range begins
  // before the screen. A range that ends at or before the screen's start gets end 0, so nothing is
  // copied.
  range.begin = std::max(range.begin, start) - start;
  range.end = range.end > start ? std::min(range.end - start, screen_bytes) : 0;
  if (range.empty()) return;
  const uint32_t width = uint32_t(frame.width);
  // Goes row by row so that each difference can be put down to a row. With width 320, bytes 700 to
  // 1000 start at row_start 640: 700 to 960 is compared as row 2, 960 to 1000 as row 3, and if
  // both differ the changes are rows 2 to 4, end exclusive.
  for (uint32_t row_start = range.begin - range.begin % width; row_start < range.end;
       row_start += width) {
    const uint32_t from = std::max(row_start, range.begin),
                   to = std::min(row_start + width, range.end);
    if (machine.refresh_copy(start + from, to - from, frame.pixels.data() + from)) {
      const int row = int(row_start / width);
      // first_row >= end_row means no row is recorded yet. Rows come in rising order, so later
      // ones only move the end.
      if (changes.first_row >= changes.end_row) changes.first_row = row;
      changes.end_row = row + 1;
    }
  }
}
}  // namespace

FrameChanges capture(Machine& machine, Frame& frame) {
  FrameChanges changes;
  VideoRange changed;
  {
    std::lock_guard guard(machine.lock);
    changed = machine.take_changed_video();
    // Must come before the text comparison below, which relies on the new width. The pixels
    // restart as zeros, and memory that is also zero would compare equal, so `whole` is what
    // forces the redraw.
    if (frame.video_mode != machine.video_mode || frame.width != machine.width ||
        frame.height != machine.height) {
      changes.whole = true;
      frame.video_mode = machine.video_mode;
      frame.width = machine.width;
      frame.height = machine.height;
      frame.pixels.assign(size_t(frame.width) * size_t(frame.height), 0);
      changed = {0, machine.video_memory_bytes()};
    }
    // The old pixels stay as the basis for comparison, so after a move of the display start only
    // rows that really look different are reported.
    if (frame.display_start != machine.display_start) {
      frame.display_start = machine.display_start;
      changed = {0, machine.video_memory_bytes()};
    }
    uint32_t dac_rgb[256];
    for (int i = 0; i < 256; ++i) {
      // The mask keeps each component within 0 to 63; 64 would scale to 259 and wrap to 3 in a
      // byte.
      const Rgb6& e = machine.dac[i];
      dac_rgb[i] =
          rgb(dac_to_8bit(e.red & 0x3F), dac_to_8bit(e.green & 0x3F), dac_to_8bit(e.blue & 0x3F));
    }
    // Pixels are stored as DAC indexes, so a new colour can alter any row without a byte of video
    // memory changing.
    if (std::memcmp(dac_rgb, frame.dac_rgb, sizeof dac_rgb) != 0) {
      changes.whole = true;
      std::memcpy(frame.dac_rgb, dac_rgb, sizeof dac_rgb);
    }
    if (frame.width == 0 &&
        (std::memcmp(frame.text, machine.text, sizeof frame.text) != 0 ||
         frame.cursor_column != machine.cursor_column || frame.cursor_row != machine.cursor_row ||
         frame.cursor_shape != machine.cursor_shape)) {
      changes.whole = true;
      std::memcpy(frame.text, machine.text, sizeof frame.text);
      frame.cursor_column = machine.cursor_column;
      frame.cursor_row = machine.cursor_row;
      frame.cursor_shape = machine.cursor_shape;
    }
    // Title, progress and pointer are refreshed without being reported in `changes`; a caller that
    // shows them has to compare them itself.
    if (frame.title != machine.title) frame.title = machine.title;
    frame.progress = machine.progress;
    frame.pointer = machine.mouse.shape;
  }
  // Runs after the lock is released, so the larger copy does not hold it.
  if (has_pixels(frame)) copy_changed(machine, changed, frame, changes);
  return changes;
}

// Both phases start on at 0. At 120 ms 8 frames have passed: 8 / 8 is odd, so the cursor is off,
// while 8 / 16 is 0 and the text is still on.
BlinkPhase blink_phase(int64_t milliseconds) {
  const int64_t frames = milliseconds * vga_frames_per_second / 1000;
  return {(frames / cursor_blink_frames) % 2 == 0, (frames / text_blink_frames) % 2 == 0};
}

BlinkPhase visible_blink(const Frame& frame, BlinkPhase blink) {
  if (frame.width != 0) return {false, false};
  bool any_blinking = false;
  for (const auto& row : frame.text)
    for (const TextCell& cell : row) any_blinking |= (cell.attribute & blink_bit) != 0;
  // A phase that nothing on the screen uses is forced to false, so its toggling does not make two
  // equal pictures compare as different.
  return {frame.cursor_shape == cursor_normal && blink.cursor_on, any_blinking && blink.text_on};
}

bool shows_cross_pointer(const Frame& frame) { return frame.width > 0; }

bool shows_busy_pointer(const Frame& frame) { return frame.pointer == PointerShape::busy; }

namespace {
constexpr std::string_view dash = " \u2014 ";
}

std::string caption(const Frame& frame) {
  std::string text = frame.title;
  // Only a negative figure means none; 0 is shown as "0 %". Without a title the figure stands
  // alone, with no dash before it.
  if (frame.progress < 0) return text;
  if (!text.empty()) text.append(dash);
  return text.append(std::to_string(frame.progress)).append(" %");
}

std::string window_title(std::string_view name, const Frame& frame) {
  const std::string told = caption(frame);
  std::string title(name);
  if (!told.empty()) title.append(dash).append(told);
  return title;
}

void draw(const Frame& frame, BlinkPhase blink, uint32_t* out, int pitch) {
  if (has_pixels(frame))
    draw_graphics(frame, 0, frame.height, out, pitch);
  else
    draw_text(frame, blink, out, pitch);
}

// Does nothing for a text frame. The end is clipped to the picture's height, but `first_row` is
// used as given and must not be negative.
void draw_rows(const Frame& frame, int first_row, int end_row, uint32_t* out, int pitch) {
  if (has_pixels(frame))
    draw_graphics(frame, first_row, std::min(end_row, frame.height), out, pitch);
}

}  // namespace pc::output
