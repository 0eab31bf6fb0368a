// SPDX-License-Identifier: GPL-3.0-or-later
// The video adapter: video BIOS modes, the VESA BIOS extension with its
// window function, and the 64 KB window at segment A000h.
//
// Video memory is one linear array. Window A (written through pokeb and
// fillb) and window B (read through peekb) each show it from their own base,
// which the window function moves in steps of the window granularity. The
// allocation carries 64 KB past the installed memory so that a window placed
// at its end still has 64 KB behind it; a window moved further is held there.
#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/private/core.h"

namespace pc {

namespace detail {
uint8_t* window_a = nullptr;
uint8_t* window_b = nullptr;
}  // namespace detail

namespace {

constexpr uint16_t segment_a000 = 0xA000;
constexpr uint32_t bytes_per_kb = 1024;

// The VESA modes this adapter can show, one byte per pixel.
struct VesaMode {
  uint16_t number;
  int width, height;
};
constexpr VesaMode vesa_modes[] = {
    // clang-format off
    // number  width  height
    {0x100,    640,   400},
    {0x101,    640,   480},
    {0x103,    800,   600},
    {0x105,    1024,  768},
    {0x107,    1280,  1024},
    // clang-format on
};

const VesaMode* find_vesa_mode(uint16_t number) {
  for (const VesaMode& mode : vesa_modes)
    if (mode.number == number) return &mode;
  return nullptr;
}

bool listed(const AdapterConfig& config, uint16_t number) {
  for (uint16_t listed_mode : config.modes) {
    if (listed_mode == vbe_end_of_modes) break;
    if (listed_mode == number) return true;
  }
  return false;
}

// VBE functions answer AL = 4Fh when supported, AH = 0 on success.
constexpr uint16_t vbe_failed = 0x014F;

const char oem_string[] = "VORTALIS Virtual SVGA";

// The window function that 4F01h hands out, reached by a direct call.
void window_function(uint8_t bh, uint8_t bl, uint16_t dx) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  uint32_t base = uint32_t{dx} * m.config.window_granularity_kb * bytes_per_kb;
  base = std::min(base, m.video_memory_bytes());
  if (bl == 0) {
    ++m.window_a_calls;
    // What the program wrote through the window stays behind when it moves.
    if (bh == 0 && base != m.window_a_base) {
      m.mark_video_changed(m.window_a_base, m.window_a_base + video_block_bytes);
      m.window_a_base = base;
    }
  } else if (bl == 1) {
    ++m.window_b_calls;
    if (bh == 0) m.window_b_base = base;
  }
  core::aim_windows(m);
}

}  // namespace

namespace core {

// Eight stores a turn, so that the loop's own work (and where the code
// happens to lie) stays below the cost of the stores.
void fill_bytes(uint8_t* address, uint32_t count, uint8_t value) {
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint8_t* at = address + i;
    store_byte(at, value), store_byte(at + 1, value), store_byte(at + 2, value);
    store_byte(at + 3, value), store_byte(at + 4, value), store_byte(at + 5, value);
    store_byte(at + 6, value), store_byte(at + 7, value);
  }
  for (; i < count; ++i) store_byte(address + i, value);
}

void copy_bytes(uint8_t* address, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) store_byte(address + i, bytes[i]);
}

void aim_windows(Machine& machine) {
  detail::window_a = machine.video_memory() + machine.window_a_base;
  detail::window_b = machine.video_memory() + machine.window_b_base;
}

void reset_for_mode(Machine& machine, int mode, int width, int height) {
  machine.video_mode = mode;
  machine.width = width;
  machine.height = height;
  for (auto& row : machine.text)
    for (TextCell& cell : row) cell = TextCell{};
  machine.cursor_column = machine.cursor_row = 1;
  if (mode == bios_mode_text) machine.cursor_shape = cursor_normal;
  machine.window_a_base = machine.window_b_base = 0;
  machine.display_start = 0;
  aim_windows(machine);
  load_default_dac(machine);
  if (width > 0)
    fill_bytes(machine.video_memory(), machine.video_memory_bytes() + video_block_bytes, 0);
  machine.mark_video_changed(0, machine.video_memory_bytes());
}

}  // namespace core

void bios_setmode(uint8_t mode) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  if (mode == bios_mode_vga)
    core::reset_for_mode(m, mode, 320, 200);
  else if (mode == bios_mode_text)
    core::reset_for_mode(m, mode, 0, 0);
}

uint8_t bios_readpixel(uint8_t page, uint16_t column, uint16_t row) {
  (void)page;
  Machine& m = machine();
  int width;
  {
    std::lock_guard guard(m.lock);
    width = m.width;
  }
  if (width == 0) return 0;
  return m.video_byte(uint32_t{row} * uint32_t(width) + column);
}

const uint8_t* bios_fontpointer(uint8_t font) {
  switch (font) {
    case bios_font_8x8:
      return font_8x8;
    case bios_font_8x16:
      return font_8x16;
    default:
      return nullptr;
  }
}

uint16_t vbe_controllerinfo(VESABLOCK* block) {
  Machine& m = machine();
  if (!m.config.vesa) return 0x4F00;
  std::memcpy(block->vesasig, "VESA", 4);
  block->version = 0x0102;
  block->oemstring = oem_string;
  std::memset(block->capabilities, 0, sizeof block->capabilities);
  block->videomode = m.config.modes.data();
  block->memory = m.config.memory_blocks;
  return vbe_ok;
}

uint16_t vbe_modeinfo(uint16_t mode, VESAMODE* info) {
  Machine& m = machine();
  if (!m.config.vesa) return 0x4F01;
  const VesaMode* known = find_vesa_mode(mode & 0x1FF);
  if (!known) return vbe_failed;
  constexpr uint16_t supported_colour_graphics = 0x001B;
  constexpr uint8_t window_readable = 0x03, window_writable = 0x05;
  info->attrib = supported_colour_graphics;
  info->wina_attrib = window_writable;
  info->winb_attrib = window_readable;
  info->wingran = m.config.window_granularity_kb;
  info->winsize = m.config.window_size_kb;
  info->wina_seg = info->winb_seg = segment_a000;
  info->winfuncptr = window_function;
  info->moreints[0] = int16_t(known->width);  // bytes per scan line
  info->moreints[1] = int16_t(known->width);
  info->moreints[2] = int16_t(known->height);
  const uint8_t more[8] = {8, 16, 1, 8, 1, 4, 0, 0};  // cell, planes, bits, banks, packed pixel
  std::memcpy(info->morechars, more, sizeof more);
  return vbe_ok;
}

uint16_t vbe_setmode(uint16_t mode) {
  Machine& m = machine();
  if (!m.config.vesa) return 0x4F02;
  const VesaMode* known = find_vesa_mode(mode & 0x1FF);
  if (!known || !listed(m.config, known->number)) return vbe_failed;
  if (uint32_t(known->width) * uint32_t(known->height) > m.video_memory_bytes()) return vbe_failed;
  std::lock_guard guard(m.lock);
  core::reset_for_mode(m, known->number, known->width, known->height);
  return vbe_ok;
}

uint16_t vbe_setdisplaystart(uint8_t bl, uint16_t first_pixel, uint16_t first_line) {
  Machine& m = machine();
  if (!m.config.vesa) return 0x4F07;
  uint32_t start, shown;
  {
    std::lock_guard guard(m.lock);
    start = uint32_t{first_line} * uint32_t(m.width) + first_pixel;
    shown = uint32_t(m.width) * uint32_t(m.height);
  }
  if (shown == 0 || start + shown > m.video_memory_bytes()) return vbe_failed;
  if (bl & vbe_display_start_at_retrace) host().retrace();
  std::lock_guard guard(m.lock);
  m.display_start = start;
  return vbe_ok;
}

void await_retrace() { host().retrace(); }

void fillb(uint16_t offset, uint32_t count, uint8_t value) {
  count = std::min<uint32_t>(count, 0x10000u - offset);
  core::fill_bytes(detail::window_a + offset, count, value);
}

void moveb(uint16_t offset, const uint8_t* bytes, uint32_t count) {
  count = std::min<uint32_t>(count, 0x10000u - offset);
  core::copy_bytes(detail::window_a + offset, bytes, count);
}

}  // namespace pc
