// The palette in the DAC, its cycling, and the colours for text.
#pragma once

#include <cstdint>

// The fixed 256-colour palette, 6-bit red, green, blue.
extern const uint8_t palette[256][3];

// The entry that the screen fill gives every picture before it is drawn.
inline constexpr int background_color = 120;

// Cycling turns entries 1 to 255 as one ring; entry 0 stays black.
inline constexpr int cycle_ring_size = 255;

void setpalette(const uint8_t* buffer);
void cycle();
void getansiforeground();
int brightcolor();
