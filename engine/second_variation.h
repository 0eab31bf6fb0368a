// SPDX-License-Identifier: GPL-3.0-or-later
// Formulas o to u: the standard update of the same order with every minus
// sign inside the two numerators made a plus, and in the odd orders the y
// correction added instead of subtracted. Denominator, coefficient and
// colour rule are the standard formula's.
#pragma once

#include "engine/formula.h"
#include "engine/standard.h"

namespace engine {

template <int n>
struct SecondVariation {
  static constexpr Family family = Family::second_variation;
  static constexpr int order = n;
  static constexpr Rule rule = standard_rule(n);
  static constexpr double c = standard_coefficients[n - 3];

  template <class V>
  static void update(V& x, V& y) {
    const V denom = common_denominator<n>(x, y);
    const V b = odd_part<n, Signs::plus>(x, y);
    V ytemp;
    if constexpr (n == 3)
      ytemp = c * y + b / denom;
    else if constexpr (n % 2 == 1)
      ytemp = b / denom + c * y;
    else
      ytemp = c * y - b / denom;
    x = even_part<n, Signs::plus>(x, y) / denom + c * x;
    y = ytemp;
  }
};

}  // namespace engine
