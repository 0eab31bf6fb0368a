// Formulas v, w and x, orders 4, 6 and 8: the standard update with every sign
// in both numerators a plus and the y correction added. Besides the roots on
// the axes they hold the four diagonal points (±a, ±a), a = 2^(-1/n).
#pragma once

#include "render/formula.h"
#include "render/standard.h"

namespace render {

template <int n>
struct bonus {
  static_assert(n == 4 || n == 6 || n == 8);
  static constexpr int order = n;
  static constexpr Rule rule = standardrule(n);
  static constexpr double c = standardcoefficients[n - 3];

  template <class V>
  static void update(V& x, V& y) {
    const V denom = commondenominator<n>(x, y);
    const V ytemp = oddpart<n, Signs::plus>(x, y) / denom + c * y;
    x = evenpart<n, Signs::plus>(x, y) / denom + c * x;
    y = ytemp;
  }
};

}  // namespace render
