// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the virtual PC share among themselves and keep from the
// program: the machine that is switched on, the switch-off signal, and the
// adapter's mode reset that the BIOS and the VESA BIOS both perform.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {
class Host;
class Machine;
}  // namespace pc

namespace pc::core {

// Thrown by pc::exit and caught by pc::run: the machine being switched off.
// It unwinds the program's stack like the power switch would end its run.
struct PowerOff {
  int status;
};

// The machine and host that pc::run switched on, or nullptr outside it.
extern Machine* current_machine;
extern Host* current_host;

// The standard output writes light grey on black, like DOS's console.
inline constexpr uint8_t standard_attribute = 0x07;

inline uint8_t load_byte(const uint8_t* address) {
  return std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(address)).load(std::memory_order_relaxed);
}
inline void store_byte(uint8_t* address, uint8_t value) {
  std::atomic_ref<uint8_t>(*address).store(value, std::memory_order_relaxed);
}
void fill_bytes(uint8_t* address, uint32_t count, uint8_t value);
void copy_bytes(uint8_t* address, const uint8_t* bytes, uint32_t count);

// Points windows A and B at the machine's window bases (caller holds the lock).
void aim_windows(Machine& machine);
// What every mode set does: the screen, cursor, windows and DAC start afresh,
// and in a graphics mode video memory is cleared (caller holds the lock).
void reset_for_mode(Machine& machine, int mode, int width, int height);
// The DAC after a mode set: the 16 text colours, the rest black.
void load_default_dac(Machine& machine);

// The BIOS's answer to a BEL: the speaker beeps bell_hz while the program
// waits bell_ms, then sounds the program's tone again.
void ring_bell();

}  // namespace pc::core
