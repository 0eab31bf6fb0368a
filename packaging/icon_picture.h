// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the program's icons, drawn by the program itself, at any
// icon size: for the desktop's icons (icon.cpp) and the page's (favicon.cpp).
#pragma once

#include <cstdint>
#include <vector>

struct Image {
  int size;
  std::vector<float> linear;  // size x size x 3, linear light 0 to 1
};

// The picture, at its own size.
Image draw_icon_picture();

// `source` shrunk to `size` x `size`: each output pixel the average of the
// source area it covers.
Image shrink(const Image& source, int size);

// A linear light level, 0 to 1, as an 8-bit sRGB component.
uint8_t to_srgb(float linear);
