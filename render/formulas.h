// The 24 formulas in catalogue order.
#pragma once

#include <type_traits>

#include "render/bonus.h"
#include "render/firstvariation.h"
#include "render/formula.h"
#include "render/secondvariation.h"
#include "render/standard.h"

namespace render {

template <class... F>
struct formulalist {
  static constexpr int size = sizeof...(F);
};

// Formula number (choice) 1 is the first entry, as in the catalogue.
using catalogueformulas = formulalist<
    standard<3>, standard<4>, standard<5>, standard<6>, standard<7>, standard<8>, standard<9>,
    firstvariation<3>, firstvariation<4>, firstvariation<5>, firstvariation<6>,
    firstvariation<7>, firstvariation<8>, firstvariation<9>,
    secondvariation<3>, secondvariation<4>, secondvariation<5>, secondvariation<6>,
    secondvariation<7>, secondvariation<8>, secondvariation<9>,
    bonus<4>, bonus<6>, bonus<8>>;

static_assert(catalogueformulas::size == 24);

template <class F, class First, class... Rest>
constexpr int placeof(formulalist<First, Rest...>) {
  if constexpr (std::is_same_v<F, First>)
    return 1;
  else
    return 1 + placeof<F>(formulalist<Rest...>{});
}

// The formula number of F.
template <class F>
inline constexpr int choiceof = placeof<F>(catalogueformulas{});

}  // namespace render
