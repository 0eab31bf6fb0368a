// SPDX-License-Identifier: GPL-3.0-or-later
// Deep windows about points of the plane, and their pictures in MPFR at 400
// bits (tests/mpfr_pictures.h), for the tests of deep pictures.
#pragma once

#include <string>
#include <vector>

#include "engine/decimal.h"
#include "engine/wide_window.h"
#include "tests/mpfr_pictures.h"

namespace deep {

// A window `side` wide about the point (x, y) of formula `letter`'s
// picture (of the inverted picture where `inversion`).
struct Deep {
  char letter;
  const char* x;
  const char* y;
  const char* side;
  bool inversion;
};

inline engine::QuadDouble decimal(const std::string& text) {
  return engine::read_decimal(text).value;
}

// The window for a picture `columns` wide, 3 : 4 high, moved by a third of
// a pixel, so that no pixel lies on the point itself, which only MPFR
// tells apart.
inline engine::WideWindow window_of(const Deep& d, int columns) {
  const engine::QuadDouble side = decimal(d.side), height = side * 0.75;
  const engine::QuadDouble third = side / (3.0 * columns);
  return {engine::canonical(decimal(d.x) - side * 0.5 + third), side,
          engine::canonical(decimal(d.y) - height * 0.5 + third), engine::canonical(height)};
}

// Every digit of a value, for MPFR to read the same number.
inline std::string exactly(const engine::QuadDouble& v) {
  return engine::fixed_decimal_text(v, 400);
}

inline reference::Colors mpfr_picture(const Deep& d, const engine::WideWindow& w, int columns,
                                      int rows) {
  return reference::picture(
      d.letter, {exactly(w.xcorner), exactly(w.xside), exactly(w.ycorner), exactly(w.yside)},
      columns, rows, d.inversion);
}

// The share of pixels, in per cent, whose low 8 bits agree.
inline double agreement(const std::vector<int>& a, const std::vector<int>& b) {
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i) same += (a[i] & 255) == (b[i] & 255);
  return 100.0 * double(same) / double(a.size());
}

}  // namespace deep
