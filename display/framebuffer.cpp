// SPDX-License-Identifier: GPL-3.0-or-later
// The screen fill and the two pixel readers. The fill walks the rows in
// order: a row that runs past the end of a bank goes through plot (which
// moves the window at the boundary), a row that begins a bank moves the
// window there, and every other row is filled in the window the rows before
// it left in place.
#include "display/framebuffer.h"

#include <algorithm>

namespace {

constexpr uint8_t window_a = 0, window_b = 1;

void fill_row(uint16_t offset, int color) {
  pc::fillb(offset, static_cast<uint32_t>(state.xres), static_cast<uint8_t>(color));
}

}  // namespace

void cls(int color) {
  if (state.vesaflag == 0) {
    for (int i = 0; i < state.yres; ++i) fill_row(static_cast<uint16_t>(state.linetable[i]), color);
    return;
  }
  // The fill moves the window without telling activebank. That is safe: the
  // window always shows the bank in which the current row begins, and a
  // crossing row's first pixel lies in that bank, so a stale activebank
  // costs at most a redundant window call, never a misplaced pixel.
  state.winfuncptr(0, window_a, 0);
  for (int i = 0; i < state.yres; ++i) {
    int32_t location = state.linetable[i];
    int16_t bank = static_cast<int16_t>(location >> state.locationshift);
    int32_t offset = location - (int32_t{bank} << state.locationshift);
    if (offset + state.xres > state.banksize) {
      for (int k = 0; k < state.xres; ++k) plot(k, i, color);
    } else if (offset == 0) {
      state.winfuncptr(0, window_a, static_cast<uint16_t>(bank << state.bankshift));
      fill_row(0, color);
    } else {
      fill_row(static_cast<uint16_t>(offset), color);
    }
  }
  state.activebank = -1;
}

int getpixel(int i, int j) {
  int32_t location = state.linetable[j] + i;
  // Without a VESA BIOS there is no window function, whatever `mode` says.
  if (state.mode == pc::bios_mode_vga || state.vesaflag == 0)
    return pc::peekb(static_cast<uint16_t>(location));
  int16_t bank = static_cast<int16_t>(location >> state.locationshift);
  uint16_t offset = static_cast<uint16_t>(location - (int32_t{bank} << state.locationshift));
  if (bank != state.activebank) {
    state.activebank = bank;
    state.winfuncptr(0, window_b, static_cast<uint16_t>(bank << state.bankshift));
  }
  return pc::peekb(offset);
}

int getpixelb(int i, int j) {
  return pc::bios_readpixel(0, static_cast<uint16_t>(i), static_cast<uint16_t>(j)) & 0xFF;
}

int frame_pages() {
  if (state.vesaflag == 0 || state.mode == pc::bios_mode_vga) return 1;
  const int64_t screen = int64_t{state.xres} * state.yres;
  return int64_t{state.memoryblocks} * pc::vbe_memory_block_bytes >= 2 * screen ? 2 : 1;
}

// Row after row through window A, each split where it crosses into the next
// bank.
void put_frame(const uint8_t* pixels, int page) {
  const int32_t width = state.xres;
  int32_t location = page * width * state.yres;
  if (state.vesaflag == 0) {
    for (int row = 0; row < state.yres; ++row, location += width)
      pc::moveb(static_cast<uint16_t>(location), pixels + row * width, uint32_t(width));
    return;
  }
  for (int row = 0; row < state.yres; ++row) {
    for (int32_t done = 0; done < width;) {
      const int16_t bank = static_cast<int16_t>(location >> state.locationshift);
      const int32_t offset = location - (int32_t{bank} << state.locationshift);
      const int32_t count = std::min(width - done, state.banksize - offset);
      if (bank != state.activebank) {
        state.activebank = bank;
        state.winfuncptr(0, window_a, static_cast<uint16_t>(bank << state.bankshift));
      }
      pc::moveb(static_cast<uint16_t>(offset), pixels + int64_t{row} * width + done,
                uint32_t(count));
      done += count;
      location += count;
    }
  }
}

// Window B is moved as getpixel moves it, which leaves activebank where
// window A is not.
void take_frame(uint8_t* pixels) {
  for (int row = 0; row < state.yres; ++row)
    for (int col = 0; col < state.xres; ++col)
      pixels[int64_t{row} * state.xres + col] = uint8_t(getpixel(col, row));
  state.activebank = -1;
}

void show_page(int page) {
  if (state.vesaflag == 0) {
    pc::await_retrace();
    return;
  }
  pc::vbe_setdisplaystart(pc::vbe_display_start_at_retrace, 0,
                          static_cast<uint16_t>(page * state.yres));
}
