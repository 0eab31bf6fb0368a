// SPDX-License-Identifier: GPL-3.0-or-later
// Formulas h to n: each coordinate takes a real Newton step of its own,
// t <- c·t + 1/D, with D = n times the even (for x) or the odd (for y) terms
// of (x + y)^(n-1). The only family with two denominators, each floored on
// its own.
#pragma once

#include "engine/formula.h"

namespace engine {

// This family's own decimals: orders 3 and 6 differ from the standard ones.
// 0.75 and 0.875 are 4-byte floats, whose values are exact.
inline constexpr double first_variation_coefficients[] = {
    // n = 3    4             5    6          7           8              9
    0.666667, double(0.75f), 0.8, 0.8333333, 0.85714285, double(0.875f), 0.88888888,
};

template <int n>
struct FirstVariation {
  static constexpr Family family = Family::first_variation;
  static constexpr int order = n;
  static constexpr Rule rule = Rule::plain_count;
  static constexpr double c = first_variation_coefficients[n - 3];

  // n times the odd terms; order 3 folds 2·3 into one coefficient and order
  // 9 folds its binomial 8 into 72 = 9·8, each rounding its own way.
  template <class V>
  static V y_denominator(const V& x, const V& y) {
    if constexpr (n == 3)
      return term<1, 1>(6.0, x, y);
    else if constexpr (n == 9)
      return odd_terms<n, Signs::plus>(x, y) * 72.0;
    else
      return odd_terms<n, Signs::plus>(x, y) * double(n);
  }

  template <class V>
  static void update(V& x, V& y) {
    // Both from the point before the update: neither coordinate reads the
    // other's new value.
    const V xdenom = floor_denominator(even_part<n, Signs::plus>(x, y) * double(n));
    const V ydenom = floor_denominator(y_denominator(x, y));
    y = c * y + 1.0 / ydenom;
    x = c * x + 1.0 / xdenom;
  }
};

}  // namespace engine
