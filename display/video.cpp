// SPDX-License-Identifier: GPL-3.0-or-later
// Video modes: the VESA BIOS and its bank geometry, and mode switching.
//
// The SVGA modes are reached through a 64 KB window at A000h that the VBE
// window function moves over video memory in steps of the window
// granularity. The program cuts video memory into banks of one window each:
// a linear address A lies in bank A >> locationshift, and the window shows
// that bank from position bank << bankshift (in granularity units). Both
// shifts come from the window of mode 101h, taken to hold for every mode.
#include "display/video.h"

#include <cstring>

#include "core/state.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t window_mode = vesa_mode_640x480;  // the mode whose window sets the banks
constexpr int bytes_per_kb = 1024;
constexpr int largest_window_kb = 64;  // all that fits at segment A000h
constexpr int modetable_size = sizeof state.modetable / sizeof state.modetable[0];
constexpr int modes_kept = modetable_size - 1;  // room is left for the FFFFh end

// ---- VESA set-up ---------------------------------------------------------------

// The program's own VESA modes: an adapter with a long mode list must not
// crowd them out of the table.
bool drawn_in(uint16_t number) {
  for (const Resolution& resolution : resolutions)
    if (resolution.mode >= first_vesa_mode && resolution.mode == number) return true;
  return false;
}

int kept_count() {
  int count = 0;
  while (count < modes_kept && state.modetable[count] != pc::vbe_end_of_modes) ++count;
  return count;
}

// Appends a mode number, keeping the table ended by FFFFh. A number already
// kept adds nothing. Once 11 are kept, a mode the program draws in takes the
// place of the last kept one that it does not; any other is dropped.
void keep_mode(uint16_t number) {
  if (mode_listed(number)) return;
  int count = kept_count();
  if (count < modes_kept) {
    state.modetable[count] = number;
    state.modetable[count + 1] = pc::vbe_end_of_modes;
    return;
  }
  if (!drawn_in(number)) return;
  for (int k = count - 1; k >= 0; --k) {
    if (!drawn_in(state.modetable[k])) {
      state.modetable[k] = number;
      return;
    }
  }
}

void keep_modes(const uint16_t* list) {
  state.modetable[0] = pc::vbe_end_of_modes;
  if (list == nullptr) return;
  for (; *list != pc::vbe_end_of_modes; ++list) {
    int16_t number = static_cast<int16_t>(*list);  // compared as the signed word it is
    if (number > 0x99 && number < 0x10A) keep_mode(*list);
  }
}

// log2 of a power of two, -1 for anything else.
int power_of_2(unsigned value) {
  if (value == 0 || (value & (value - 1)) != 0) return -1;
  int shift = 0;
  while ((1u << shift) != value) ++shift;
  return shift;
}

// Takes the bank geometry from one mode's window. A bank is the largest
// power of two of at most 64 KB that the window covers (the 4, 16 and 64 KB
// windows of real adapters are whole banks), and it must be a whole number of
// granules, a granule being a power of two; false for a window that cannot
// be cut so (no answer, no window function, granularity 0 or odd).
bool take_window(uint16_t mode) {
  pc::VESAMODE info{};
  if (pc::vbe_modeinfo(mode, &info) != pc::vbe_ok || info.winfuncptr == nullptr) return false;
  unsigned bank_kb = 0;
  for (unsigned kb = largest_window_kb; kb > 0; kb /= 2) {
    if (kb <= info.winsize) {
      bank_kb = kb;
      break;
    }
  }
  int granularity_shift = power_of_2(info.wingran);
  int bank_shift = power_of_2(bank_kb);
  if (bank_shift < 0 || granularity_shift < 0 || info.wingran > bank_kb) return false;
  state.winfuncptr = info.winfuncptr;
  state.banksize = static_cast<int32_t>(bank_kb) * bytes_per_kb;
  state.locationshift = static_cast<int16_t>(power_of_2(bytes_per_kb) + bank_shift);
  state.bankshift = static_cast<int16_t>(bank_shift - granularity_shift);
  return true;
}

}  // namespace

int initvesa() {
  pc::VESABLOCK block;
  std::memset(&block, 0, sizeof block);
  if (pc::vbe_controllerinfo(&block) != pc::vbe_ok) return 0;
  state.memoryblocks = static_cast<int16_t>(block.memory > 0x7FFF ? 0x7FFF : block.memory);
  keep_modes(block.videomode);
  // Should mode 101h give no window to bank with, another listed mode's
  // window serves; with none at all the SVGA modes cannot be reached and
  // the adapter is run as a plain VGA.
  bool found = take_window(window_mode);
  for (int k = 0; !found && k < modes_kept && state.modetable[k] != pc::vbe_end_of_modes; ++k)
    found = take_window(state.modetable[k]);
  if (!found) {
    state.memoryblocks = 0;
    state.modetable[0] = pc::vbe_end_of_modes;
    return 0;
  }
  return 1;
}

void setmode(int mode) {
  if (mode <= pc::bios_mode_vga) {
    pc::bios_setmode(static_cast<uint8_t>(mode));
  } else {
    pc::vbe_setmode(static_cast<uint16_t>(mode));
    state.activebank = -1;
  }
  if (mode == pc::bios_mode_text) return;
  for (const Resolution& resolution : resolutions) {
    if (resolution.mode == mode) {
      state.xres = resolution.xres;
      state.yres = resolution.yres;
    }
  }
  for (int i = 0; i < state.yres; ++i) state.linetable[i] = int32_t{i} * state.xres;
}

bool mode_listed(uint16_t mode) {
  for (int k = 0; k < modetable_size && state.modetable[k] != pc::vbe_end_of_modes; ++k)
    if (state.modetable[k] == mode) return true;
  return false;
}
