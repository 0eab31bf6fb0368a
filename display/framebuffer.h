// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels through the 64 KB window, with bank switching in the VESA modes.
//
// A pixel's linear address is linetable[row] + column; in the VESA modes the
// window is moved to its bank only when the bank differs from `activebank`,
// the bank last handed to the window function (-1 for none).
#pragma once

#include <cstdint>

#include "core/state.h"
#include "platform/pc.h"

// Writes the low 8 bits of `color` at column i, row j. Not clipped. Inline:
// every pixel of every picture comes through here.
inline void plot(int i, int j, int color) {
  int32_t location = state.linetable[j] + i;
  if (state.vesaflag == 0) {
    pc::pokeb(static_cast<uint16_t>(location), static_cast<uint8_t>(color));
    return;
  }
  int16_t bank = static_cast<int16_t>(location >> state.locationshift);
  uint16_t offset = static_cast<uint16_t>(location - (int32_t{bank} << state.locationshift));
  if (bank != state.activebank) {
    state.activebank = bank;
    state.winfuncptr(0, 0, static_cast<uint16_t>(bank << state.bankshift));
  }
  pc::pokeb(offset, static_cast<uint8_t>(color));
}

// Fills every pixel of the current graphics mode with `color`.
void cls(int color);
// The colour index at column i, row j, read from video memory.
int getpixel(int i, int j);
// The colour index at column i, row j, as the video BIOS reports it.
int getpixelb(int i, int j);

// ---- Whole frames, for pictures that move --------------------------------------
// A picture that changes many times a second is computed whole off the screen
// and put into video memory at once. Where video memory holds two screens,
// the frame goes into the one not shown and the display switches to it at a
// vertical retrace, so no frame is ever seen half drawn.

// Screens of the current mode that video memory holds at once: 1 or 2.
int frame_pages();
// Puts `pixels` (state.xres x state.yres, row after row) into screen `page`
// of video memory, 0 being the one that plot draws on.
void put_frame(const uint8_t* pixels, int page);
// Reads the screen that plot draws on into `pixels` (state.xres x
// state.yres, row after row), as getpixel reads it.
void take_frame(uint8_t* pixels);
// Shows screen `page` from the next vertical retrace on.
void show_page(int page);
