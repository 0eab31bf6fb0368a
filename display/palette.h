// SPDX-License-Identifier: GPL-3.0-or-later
// The palette in the DAC, its cycling, and the colours for text.
#pragma once

#include <cstdint>

#include "engine/palette.h"
#include "platform/pc.h"

// The entry that the screen fill gives every picture before it is drawn.
inline constexpr int background_color = 120;

// Loads all 256 entries, red, green and blue each, from `buffer`
// (engine::palette, say).
void setpalette(const uint8_t* buffer);
// Turns the colours until a key is waiting, or until `also_until` says so
// (asked before each step too); the key stays unread.
void cycle(bool (*also_until)() = nullptr);
void getansiforeground();
int brightcolor();
// The 256 entries of the DAC as it now stands, red, green and blue each.
void readpalette(uint8_t (&table)[pc::dac_entries][3]);
