// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/wide_window.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The smaller pixel of the window, along either axis.
double smallest_pixel(const Window& w, int columns, int rows) {
  return std::min(std::fabs(w.xside / columns), std::fabs(w.yside / rows));
}

// Coordinates run linearly from corner to corner + side, so the largest magnitude is at an edge,
// whichever sign the side has.
double largest_coordinate(const Window& w) {
  return std::max({std::fabs(w.xcorner), std::fabs(w.xcorner + w.xside), std::fabs(w.ycorner),
                   std::fabs(w.ycorner + w.yside)});
}

}  // namespace

WideWindow wide_window(const Window& window) {
  return {QuadDouble(window.xcorner), QuadDouble(window.xside), QuadDouble(window.ycorner),
          QuadDouble(window.yside)};
}

WideWindow canonical(const WideWindow& window) {
  return {canonical(window.xcorner), canonical(window.xside), canonical(window.ycorner),
          canonical(window.yside)};
}

Window double_window(const WideWindow& window) {
  // The first canonical part is the double nearest the whole sum; the first part of an uncanonical
  // value need not be.
  return {canonical(window.xcorner).part[0], canonical(window.xside).part[0],
          canonical(window.ycorner).part[0], canonical(window.yside).part[0]};
}

Precision precision_needed(const WideWindow& window, int columns, int rows) {
  const Window w = double_window(window);
  const double pixel = smallest_pixel(w, columns, rows);
  const double largest = largest_coordinate(w);
  // The negated test turns away a NaN as well as 0. Past it both sides are nonzero, so largest is
  // positive and finite, as ilogb needs.
  if (!(pixel > 0) || !std::isfinite(pixel) || !std::isfinite(largest)) return Precision::beyond;
  // The exponent of the last place of n doubles at the largest coordinate.
  const int last_place = std::ilogb(largest) + 1;
  // With largest = 2, last_place is 2: one double needs pixel >= 2^(2 - 53 + 15) = 2^-36, two need
  // 2^(2 - 106 + 28) = 2^-76.
  for (int parts = 1; parts <= 4; ++parts) {
    const int margin = parts == 1 ? doubles_margin_bits : wide_margin_bits;
    if (pixel >= std::ldexp(1.0, last_place - 53 * parts + margin)) return Precision(parts);
  }
  return Precision::beyond;
}

int report_decimals(const WideWindow& window, int columns, int rows) {
  constexpr int report_of_doubles = 14;
  if (precision_needed(window, columns, rows) == Precision::doubles) return report_of_doubles;
  const double pixel = smallest_pixel(double_window(window), columns, rows);
  // A zero side arrives here as beyond; its logarithm would be infinite, which no int can hold.
  if (!(pixel > 0)) return report_of_doubles;
  // A pixel of 3e-20 gives ceil(19.52) + 2 = 22 decimals.
  return std::max(report_of_doubles, int(std::ceil(-std::log10(pixel))) + 2);
}

}  // namespace engine
