// SPDX-License-Identifier: GPL-3.0-or-later
// Text drawn over a picture.
#pragma once

#include <cstdint>

// Bit masks 80h down to 01h: entry b picks the pixel b places from the left.
extern const uint8_t masktable[8];

void drawtext(const char* string, int x, int y, int fore, int back);
