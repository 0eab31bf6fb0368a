// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of the plane of any depth, and the number type that a picture of
// one needs.
//
// A wide window's corners and sides are binary values of any precision
// (engine/bigfloat.h), each exactly what it is: a window of doubles converts
// exactly, and decimal text of any length reads into one. A side is held at
// the precision of its digits, which is all its scale needs. A corner is
// held at least at corner_precision, 64 bits below the smaller side, so that
// a decimal corner stands for itself far below any picture's pixels however
// few digits it has: "0.3" at a side of 1e-60 is 0.3, not the double nearest
// it. Read and written by those rules (read_window, window_texts), a window
// and its text make each other again.
//
// The number type of a picture is the narrowest that tells its columns and
// rows apart with a margin: every pixel of the window, along each axis, at
// least 2^margin units of the type's last place at the window's largest
// coordinate (the coordinates are mixed by the first update, so the larger
// one sets what the iteration can tell apart). The margins come from
// pictures drawn around points of basin boundaries and measured against
// MPFR at 400 bits (tests/deep_agreement.cpp): doubles need 2^15 units, the
// wider types 2^28, which formula g, the most demanding, needs of two
// doubles. Past four doubles, or where the last place of the doubles' parts
// would fall below the smallest double, its type is BigFloat.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/bigfloat.h"
#include "engine/catalogue.h"

namespace engine {

struct WideWindow {
  BigFloat xcorner, xside, ycorner, yside;

  // The same values, whatever their precisions.
  friend bool operator==(const WideWindow&, const WideWindow&) = default;
};

// The same window, exactly.
WideWindow wide_window(const Window& window);

// The doubles nearest to the window's values: for a window that came from
// doubles, those doubles.
Window double_window(const WideWindow& window);

// The number types: doubles, two, three or four of them (by their parts),
// or BigFloat.
enum class Precision { doubles = 1, two_doubles = 2, three_doubles = 3, four_doubles = 4, big_float };

// The doubles of a type of doubles; 0 for BigFloat.
inline constexpr int parts_of(Precision precision) {
  return precision == Precision::big_float ? 0 : int(precision);
}

inline constexpr int doubles_margin_bits = 15;
inline constexpr int wide_margin_bits = 28;

// The narrowest type that tells apart the columns and rows of a picture of
// `window` over `columns` x `rows` pixels. Doubles for a side of 0, whose
// lines no type tells apart.
Precision precision_needed(const WideWindow& window, int columns, int rows);

// Digits after the decimal point that a report of the window needs: 14, as
// the parameter report shows every window, while doubles suffice; below, as
// many as place each pixel's corner to a hundredth of a pixel.
int report_decimals(const WideWindow& window, int columns, int rows);

// ---- Text ------------------------------------------------------------------------------

// The bits at which a window of these sides holds its corners: 64 below the
// smaller side from coordinates under 2^5 (the largest window reaches 24),
// and never fewer than a double's.
int corner_precision(const BigFloat& xside, const BigFloat& yside);

// A window's four values as decimal texts, XCORNER XSIDE YCORNER YSIDE.
using WindowTexts = std::array<std::string, 4>;

// The window of four texts that read_bigfloat reads (engine/bigfloat_decimal.h):
// the sides at the precision of their digits, the corners at that of
// theirs or at corner_precision of the sides, whichever is more.
WideWindow read_window(const WindowTexts& texts);

// The fewest digits of each value that read_window reads back as the same
// window.
WindowTexts window_texts(const WideWindow& window);

// The window's corners rounded to corner_precision, its sides to a double's
// precision: the window that arithmetic on windows (a zoom, a step of the
// exploration) holds, so that it neither loses what its depth needs nor
// carries more.
WideWindow held_window(const WideWindow& window);

}  // namespace engine
