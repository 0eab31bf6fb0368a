// SPDX-License-Identifier: GPL-3.0-or-later
// The picture the adapter sends to the monitor, as 32-bit pixels 0x00RRGGBB:
// the text screen drawn from its cells with the ROM font, or a graphics mode
// drawn from video memory through the DAC. The window and the page both
// draw the machine's screen through it, so they show the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/output/layout.h"

namespace pc::output {

// What the screen shows, kept from one frame to the next so that only what
// changed is copied from the machine and drawn again. Drawn without holding
// the machine's lock.
struct Frame {
  int video_mode = 0x03;
  int width = 0, height = 0;  // 0 in text mode
  TextCell text[text_rows][text_columns];
  int cursor_column = 1, cursor_row = 1;
  int cursor_shape = cursor_normal;
  uint32_t dac_rgb[256] = {};   // the DAC scaled to 8 bits a component
  uint32_t display_start = 0;   // where in video memory the pixels begin (4F07h)
  std::vector<uint8_t> pixels;  // width x height bytes of video memory from there

  // Around the screen: the host window's title and progress figure as the
  // program told them, and the mouse pointer's shape (platform/pc.h).
  std::string title;
  int progress = -1;
  PointerShape pointer = PointerShape::cross;

  ScreenShape shape() const { return screen_shape(width, height); }
};

// What a capture found different from the frame before.
struct FrameChanges {
  bool whole = false;              // the mode, the DAC or the text screen: all of it
  int first_row = 0, end_row = 0;  // otherwise these rows of the graphics screen
  bool any() const { return whole || first_row < end_row; }
};

// Brings `frame` up to date: the machine's state under its lock, and of
// video memory only what the machine says may have changed (all of it when
// the mode is new to the frame). One display captures from a machine.
FrameChanges capture(Machine& machine, Frame& frame);

// A 6-bit DAC component on the 8-bit scale, rounded: full scale, so that 63
// is 255 and white is white, as the monitor showed it. (The saved files
// keep the 6 bits shifted left by two instead, as screen grabbers did.)
constexpr uint8_t dac_to_8bit(uint8_t value) { return uint8_t((value * 255 * 2 + 63) / 126); }

// Blinking, as the VGA times it from its 70 Hz frame count: the cursor
// toggles every 8 frames and blinking characters every 16.
inline constexpr int vga_frames_per_second = 70;
inline constexpr int cursor_blink_frames = 8;
inline constexpr int text_blink_frames = 16;

struct BlinkPhase {
  bool cursor_on, text_on;
  bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase blink_phase(int64_t milliseconds);

// The phases that `frame` shows: the cursor's only when it has one, the
// characters' only when one of them blinks. Frames whose visible phases are
// equal look the same.
BlinkPhase visible_blink(const Frame& frame, BlinkPhase blink);

// Whether the mouse pointer over the screen that `frame` shows is a cross:
// over a picture, which the mouse explores, it is; over the text screens
// the pointer is hidden.
bool shows_cross_pointer(const Frame& frame);

// Whether the pointer is the busy one, which shows wherever it is over the
// window or page while the program computes a slow picture.
bool shows_busy_pointer(const Frame& frame);

// What the program tells around the screen: its title and the progress
// figure, when there are any: "formula a, ×1, doubles — 37 %".
std::string caption(const Frame& frame);

// The host window's title: the front-end's `name`, then the caption:
// "VORTALIS — formula a, ×1, doubles — 37 %".
std::string window_title(std::string_view name, const Frame& frame);

// Draws `frame` into `out`, `pitch` pixels a row, frame.shape() in size.
void draw(const Frame& frame, BlinkPhase blink, uint32_t* out, int pitch);
// Draws rows `first_row` to `end_row` (exclusive) of a graphics frame; `out`
// is where row `first_row` goes.
void draw_rows(const Frame& frame, int first_row, int end_row, uint32_t* out, int pitch);

}  // namespace pc::output
