// SPDX-License-Identifier: GPL-3.0-or-later
// Formulas a to g: Newton's method for z^n = 1, n = 3 to 9. In complex terms
// z <- c·z + conj(z)^(n-1) / (n·|z|^(2(n-1))), written out in x and y.
#pragma once

#include "engine/formula.h"

namespace engine {

// The coefficient c of order n, as stored: decimals close to (n - 1)/n but
// not the fractions. 0.75 and 0.875 are 4-byte floats, whose values are
// exact. The second variation and the bonus formulas use the same values.
inline constexpr double standard_coefficients[] = {
    // n = 3      4             5    6         7           8              9
    0.66666667, double(0.75f), 0.8, 0.833333, 0.85714285, double(0.875f), 0.88888888,
};

template <int n>
struct Standard {
  static constexpr Family family = Family::standard;
  static constexpr int order = n;
  static constexpr Rule rule = standard_rule(n);
  static constexpr double c = standard_coefficients[n - 3];

  template <class V>
  static void update(V& x, V& y) {
    const V denom = common_denominator<n>(x, y);
    const V ytemp = c * y - odd_part<n, Signs::alternating>(x, y) / denom;
    x = even_part<n, Signs::alternating>(x, y) / denom + c * x;
    y = ytemp;
  }
};

}  // namespace engine
