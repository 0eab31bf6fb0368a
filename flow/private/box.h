// SPDX-License-Identifier: GPL-3.0-or-later
// The box that a drag with the left button marks out on the picture, and
// the band that shows it while it is dragged.
#pragma once

#include <cstdint>
#include <vector>

namespace exploration {

// Pixels of the screen: `width` x `height` from column `left`, row `top`.
struct Box {
  int left, top, width, height;
};

// The box from the pixel where the drag began towards the pointer, with the
// screen's shape, and within the screen.
Box box_between(int x0, int y0, int x1, int y1);

// The band drawn over the picture, and the pixels it covers, to be put back.
class Band {
 public:
  // The pixels under the band are all read before any is written: reading
  // and writing share the bank cache, so a write right after a read in the
  // same bank would find window A where it was.
  void draw(const Box& box);
  void erase();

 private:
  struct Covered {
    int col, row;
    uint8_t color;
  };

  std::vector<Covered> under_;
};

}  // namespace exploration
