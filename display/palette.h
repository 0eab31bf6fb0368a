// SPDX-License-Identifier: GPL-3.0-or-later
// The palette in the DAC, its cycling, and the colours for text.
#pragma once

#include <cstdint>

#include "engine/palette.h"

// The entry that the screen fill gives every picture before it is drawn.
inline constexpr int background_color = 120;

// Loads all 256 entries, red, green and blue each, from `buffer`
// (engine::palette, say).
void setpalette(const uint8_t* buffer);
void cycle();
void getansiforeground();
int brightcolor();
