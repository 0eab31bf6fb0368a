// SPDX-License-Identifier: GPL-3.0-or-later
// The formulas reached by their number at run time, for the tests: the
// engine has each formula as a type of its own (engine/formulas.h), and a
// test that walks the catalogue by number finds the type through its list.
#pragma once

#include "engine/formulas.h"
#include "engine/picture.h"
#include "engine/pixel.h"

// Calls body<F>() for each formula F of the list.
template <class... F>
void each_formula(engine::FormulaList<F...>, const auto& body) {
  (body.template operator()<F>(), ...);
}

// Calls body<F>() for the formula F of `choice`.
void with_formula(int choice, const auto& body) {
  each_formula(engine::CatalogueFormulas{}, [&]<class F>() {
    if (engine::choice_of<F> == choice) body.template operator()<F>();
  });
}

// The pixel loop of formula `choice` from (x, y).
inline engine::Pixel iterate(int choice, double x, double y) {
  engine::Pixel pixel{};
  with_formula(choice, [&]<class F>() { pixel = engine::iterate<F>(x, y); });
  return pixel;
}

// One update of formula `choice`.
inline void update(int choice, double& x, double& y) {
  with_formula(choice, [&]<class F>() { F::template update<double>(x, y); });
}

// The colour value of a pixel's outcome under formula `choice`'s rule.
inline int color_of(int choice, engine::Scheme scheme, const engine::Pixel& pixel) {
  return engine::formula_color_rule(choice, scheme)(pixel.step, pixel.x, pixel.y);
}

inline int choice_of_letter(char letter) { return letter - 'a' + 1; }
