// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/private/box.h"

#include <cstdlib>

#include "core/state.h"
#include "display/framebuffer.h"

namespace exploration {
namespace {

// The band of a box: dashes of two colours, so that it shows on any picture.
constexpr int band_dash_pixels = 4;
constexpr int band_colors[2] = {0, 67};

// Each pixel of the outline of `box`, with its place along it.
template <class Pixel>
void visit(const Box& box, const Pixel& pixel) {
  // These are inclusive, so a box 1 pixel wide has right equal to left.
  const int right = box.left + box.width - 1, bottom = box.top + box.height - 1;
  int k = 0;
  for (int col = box.left; col <= right; ++col) pixel(col, box.top, k++);
  for (int row = box.top + 1; row <= bottom; ++row) pixel(right, row, k++);
  // Each side starts one pixel past the corner already visited. A box of one row has no separate
  // bottom, nor one of one column a left side, so the guards keep pixels from being visited twice.
  for (int col = right - 1; col >= box.left && bottom > box.top; --col) pixel(col, bottom, k++);
  for (int row = bottom - 1; row > box.top && right > box.left; --row) pixel(box.left, row, k++);
}

}  // namespace

Box box_between(int x0, int y0, int x1, int y1) {
  const int xres = state.xres, yres = state.yres;
  int width = std::abs(x1 - x0), height = std::abs(y1 - y0);
  // The longer drag, measured against the screen's shape, sets the size: on 640 x 480, 100 across
  // and 30 down gives 48000 >= 19200, so the height becomes 75. The products are 64-bit so that
  // they cannot overflow an int.
  if (int64_t{width} * yres >= int64_t{height} * xres)
    height = int(int64_t{width} * yres / xres);
  else
    width = int(int64_t{height} * xres / yres);
  // Room counts the starting pixel itself: leftwards from column 10 there are 11 columns, 0 to 10.
  const int room_x = x1 >= x0 ? xres - x0 : x0 + 1;
  const int room_y = y1 >= y0 ? yres - y0 : y0 + 1;
  if (width > room_x) {
    width = room_x;
    height = int(int64_t{width} * yres / xres);
  }
  // This second cut only shrinks the width further, so the first limit still holds.
  if (height > room_y) {
    height = room_y;
    width = int(int64_t{height} * xres / yres);
  }
  // Dragged left or up, the starting pixel is the box's last column or row, hence the + 1.
  return {x1 >= x0 ? x0 : x0 - width + 1, y1 >= y0 ? y0 : y0 - height + 1, width, height};
}

void Band::draw(const Box& box) {
  // The old band must go first, or its colours would be saved as the picture's.
  erase();
  visit(box, [&](int col, int row, int) {
    under_.push_back({col, row, uint8_t(getpixel(col, row))});
  });
  state.activebank = -1;
  visit(box,
        [&](int col, int row, int k) { plot(col, row, band_colors[k / band_dash_pixels % 2]); });
}

// With nothing saved this plots nothing, so it may be called at any time, even twice running.
void Band::erase() {
  state.activebank = -1;
  for (const Covered& covered : under_) plot(covered.col, covered.row, covered.color);
  under_.clear();
}

}  // namespace exploration
