// SPDX-License-Identifier: GPL-3.0-or-later
// Formulas v, w and x, orders 4, 6 and 8: the standard update with every sign
// in both numerators a plus and the y correction added. Besides the roots on
// the axes they hold the four diagonal points (±a, ±a), a = 2^(-1/n).
#pragma once

#include "engine/formula.h"
#include "engine/standard.h"

namespace engine {

template <int n>
struct Bonus {
  static_assert(n == 4 || n == 6 || n == 8);
  static constexpr Family family = Family::bonus;
  static constexpr int order = n;
  static constexpr Rule rule = standard_rule(n);
  static constexpr double c = standard_coefficients[n - 3];

  template <class V>
  static void update(V& x, V& y) {
    const V denom = common_denominator<n>(x, y);
    const V ytemp = odd_part<n, Signs::plus>(x, y) / denom + c * y;
    x = even_part<n, Signs::plus>(x, y) / denom + c * x;
    y = ytemp;
  }
};

}  // namespace engine
