// SPDX-License-Identifier: GPL-3.0-or-later
// Deep windows about points of the plane, and their pictures in MPFR at 400
// bits (tests/mpfr_pictures.h), for the tests of deep pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/bigfloat_decimal.h"
#include "engine/wide_window.h"
#include "tests/mpfr_pictures.h"

namespace deep {

// A window `side` wide about the point (x, y) of formula `letter`'s
// picture (of the inverted picture where `inversion`), under a step limit.
struct Deep {
  char letter;
  const char* x;
  const char* y;
  const char* side;
  bool inversion;
  int steps = 256;
};

inline engine::BigFloat decimal(const std::string& text) {
  return engine::read_bigfloat(text).value;
}

// The window for a picture `columns` wide, 3 : 4 high, moved by a third of
// a pixel, so that no pixel lies on the point itself, which only MPFR
// tells apart; its corners at the bits that its depth needs.
inline engine::WideWindow window_of(const Deep& d, int columns) {
  const engine::BigFloat side = decimal(d.side), height = side * 0.75;
  const int bits = engine::corner_precision(side, height);
  const engine::BigFloat third = side / (3.0 * columns);
  return {engine::BigFloat(engine::read_bigfloat_at_least(d.x, bits).value - side * 0.5 + third,
                           bits),
          side,
          engine::BigFloat(engine::read_bigfloat_at_least(d.y, bits).value - height * 0.5 + third,
                           bits),
          height};
}

// Every digit of a value, for MPFR to read the same number.
inline std::string exactly(const engine::BigFloat& v) {
  return engine::fixed_decimal_text(v, int(std::max<int64_t>(0, v.precision() - v.exponent())));
}

inline reference::Colors mpfr_picture(const Deep& d, const engine::WideWindow& w, int columns,
                                      int rows) {
  return reference::picture(
      d.letter, {exactly(w.xcorner), exactly(w.xside), exactly(w.ycorner), exactly(w.yside)},
      columns, rows, d.inversion, d.steps);
}

// The share of pixels, in per cent, whose low 8 bits agree.
inline double agreement(const std::vector<int>& a, const std::vector<int>& b) {
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i) same += (a[i] & 255) == (b[i] & 255);
  return 100.0 * double(same) / double(a.size());
}

}  // namespace deep
