// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed 256-colour palette of every picture, as the DAC holds it: 6-bit
// red, green and blue.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr int palette_entries = 256;

extern const uint8_t palette[palette_entries][3];

// Cycling turns entries 1 to 255 as one ring; entry 0 stays black.
inline constexpr int cycle_ring_size = 255;

}  // namespace engine
