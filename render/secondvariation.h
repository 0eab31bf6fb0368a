// Formulas o to u: the standard update of the same order with every minus
// sign inside the two numerators made a plus, and in the odd orders the y
// correction added instead of subtracted. Denominator, coefficient and
// colour rule are the standard formula's.
#pragma once

#include "render/formula.h"
#include "render/standard.h"

namespace render {

template <int n>
struct secondvariation {
  static constexpr int order = n;
  static constexpr Rule rule = standardrule(n);
  static constexpr double c = standardcoefficients[n - 3];

  template <class V>
  static void update(V& x, V& y) {
    const V denom = commondenominator<n>(x, y);
    const V b = oddpart<n, Signs::plus>(x, y);
    V ytemp;
    if constexpr (n == 3)
      ytemp = c * y + b / denom;
    else if constexpr (n % 2 == 1)
      ytemp = b / denom + c * y;
    else
      ytemp = c * y - b / denom;
    x = evenpart<n, Signs::plus>(x, y) / denom + c * x;
    y = ytemp;
  }
};

}  // namespace render
