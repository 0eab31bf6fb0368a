// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed 256-colour palette of every picture, as the DAC holds it: 6-bit
// red, green and blue.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr int palette_entries = 256;

extern const uint8_t palette[palette_entries][3];

// Cycling turns entries 1 to 255 as one ring; entry 0 stays black. Its
// rotation offsets go from 0 (the palette as loaded) to 254.
inline constexpr int cycle_ring_size = 255;

// The palette entry that DAC entry `entry` shows at rotation offset
// `offset`: entry 0 its own, entry z of 1 to 255 entry z + offset, less 255
// past 255.
constexpr int cycled_entry(int entry, int offset) {
  if (entry == 0) return 0;
  const int shown = entry + offset;
  return shown > cycle_ring_size ? shown - cycle_ring_size : shown;
}

// All 256 entries as cycling leaves them at rotation offset `offset`.
void rotated_palette(int offset, uint8_t table[palette_entries][3]);

}  // namespace engine
