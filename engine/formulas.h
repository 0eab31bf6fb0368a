// SPDX-License-Identifier: GPL-3.0-or-later
// The 24 formulas in catalogue order.
#pragma once

#include <type_traits>

#include "engine/bonus.h"
#include "engine/first_variation.h"
#include "engine/formula.h"
#include "engine/second_variation.h"
#include "engine/standard.h"

namespace engine {

template <class... F>
struct FormulaList {
  static constexpr int size = sizeof...(F);
};

// Formula number (choice) 1 is the first entry, as in the catalogue.
using CatalogueFormulas =
    FormulaList<Standard<3>, Standard<4>, Standard<5>, Standard<6>, Standard<7>, Standard<8>,
                Standard<9>, FirstVariation<3>, FirstVariation<4>, FirstVariation<5>,
                FirstVariation<6>, FirstVariation<7>, FirstVariation<8>, FirstVariation<9>,
                SecondVariation<3>, SecondVariation<4>, SecondVariation<5>, SecondVariation<6>,
                SecondVariation<7>, SecondVariation<8>, SecondVariation<9>, Bonus<4>, Bonus<6>,
                Bonus<8>>;

static_assert(CatalogueFormulas::size == formula_count);

// Formula number k is the k-th type, of the family and order of the k-th
// catalogue entry.
template <class... F>
constexpr bool follows_catalogue(FormulaList<F...>) {
  int choice = 0;
  return ((++choice, F::family == formula(choice).family && F::order == formula(choice).order) &&
          ...);
}
static_assert(follows_catalogue(CatalogueFormulas{}));

template <class F, class First, class... Rest>
constexpr int place_of(FormulaList<First, Rest...>) {
  if constexpr (std::is_same_v<F, First>)
    return 1;
  else
    return 1 + place_of<F>(FormulaList<Rest...>{});
}

// The formula number of F.
template <class F>
inline constexpr int choice_of = place_of<F>(CatalogueFormulas{});

}  // namespace engine
