// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of the plane of any depth, and the number type that a picture of
// one needs.
//
// A wide window's corners and sides are four-double values, taken as the
// exact sums of their parts (their canonical form, engine/wide.h): a window
// of doubles converts exactly, and decimal text of any length reads into
// one (engine/decimal.h).
//
// The number type of a picture is the narrowest that tells its columns and
// rows apart with a margin: every pixel of the window, along each axis, at
// least 2^margin units of the type's last place at the window's largest
// coordinate (the coordinates are mixed by the first update, so the larger
// one sets what the iteration can tell apart). The margins come from
// pictures drawn around points of basin boundaries and measured against
// MPFR at 400 bits (tests/deep_agreement.cpp): doubles need 2^15 units, the
// wider types 2^28, which formula g, the most demanding, needs of two
// doubles.
#pragma once

#include "engine/catalogue.h"
#include "engine/wide.h"

namespace engine {

struct WideWindow {
  QuadDouble xcorner, xside, ycorner, yside;
};

// The same window, exactly.
WideWindow wide_window(const Window& window);

// The window with its values canonical (engine/wide.h): the same window.
WideWindow canonical(const WideWindow& window);

// The doubles nearest to the window's values: for a window that came from
// doubles, those doubles.
Window double_window(const WideWindow& window);

// The number types, by their parts; `beyond` where even four doubles cannot
// tell the lines apart by their margin (the exploration beeps there, and
// vortalis-render refuses the window).
enum class Precision { doubles = 1, two_doubles = 2, three_doubles = 3, four_doubles = 4, beyond };

inline constexpr int parts_of(Precision precision) {
  return precision == Precision::beyond ? 4 : int(precision);
}

inline constexpr int doubles_margin_bits = 15;
inline constexpr int wide_margin_bits = 28;

// The narrowest type that tells apart the columns and rows of a picture of
// `window` over `columns` x `rows` pixels; `beyond` also for a side of 0.
Precision precision_needed(const WideWindow& window, int columns, int rows);

// One axis of a picture in n doubles: line `index` starts at
// index × (side / count) + corner, in that type, as the doubles' picture
// has col × deltax + xcorner.
template <int n>
struct WideAxis {
  Expansion<double, n> corner, delta;

  Expansion<double, n> at(int index) const { return double(index) * delta + corner; }
};

template <int n>
WideAxis<n> wide_axis(const QuadDouble& corner, const QuadDouble& side, int count) {
  return {leading_parts<n>(corner), leading_parts<n>(side) / double(count)};
}

// Digits after the decimal point that a report of the window needs: 14, as
// the parameter report shows every window, while doubles suffice; below, as
// many as place each pixel's corner to a hundredth of a pixel.
int report_decimals(const WideWindow& window, int columns, int rows);

}  // namespace engine
