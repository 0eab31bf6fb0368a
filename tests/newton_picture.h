// SPDX-License-Identifier: GPL-3.0-or-later
// A sample picture for the GIF coder's tests and its benchmark: Newton's
// method for z^3 - 1 over the standard formulas' default window, coloured
// by root and step count, with a sprinkle of noise where the basins meet.
// Broad basins, bands and fine detail along the basin edges, as the
// program's pictures have, made without the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint8_t> newton_picture(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::mt19937 random(1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double zr = -1.6 + 3.2 * x / width, zi = -1.2 + 2.4 * y / height;
      int steps = 0;
      for (; steps < 256; ++steps) {
        const double r2 = zr * zr - zi * zi, i2 = 2 * zr * zi;  // z^2
        const double d = 3 * (r2 * r2 + i2 * i2);
        if (d < 1e-12) break;
        const double nr = zr * zr * zr - 3 * zr * zi * zi - 1;
        const double ni = 3 * zr * zr * zi - zi * zi * zi;
        // z - (z^3 - 1) / (3 z^2)
        const double qr = (nr * r2 + ni * i2) / d, qi = (ni * r2 - nr * i2) / d;
        zr -= qr;
        zi -= qi;
        if (qr * qr + qi * qi < 1e-20) break;
      }
      const int root = zr > 0 ? 0 : (zi > 0 ? 1 : 2);
      int color = 1 + root * 80 + steps % 80;
      if (steps > 12 && random() % 8 == 0) color = static_cast<int>(random() % 256);
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(color);
    }
  return pixels;
}
