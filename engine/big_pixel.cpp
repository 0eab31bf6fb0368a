// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/big_pixel.h"

#include <array>

#include "engine/formulas.h"

namespace engine {
namespace {

template <class... F>
constexpr std::array<BigFloatColor, sizeof...(F)> big_float_colors(FormulaList<F...>) {
  return {&big_float_color<F>...};
}

// Entries stand in the order of the formula list.
constexpr auto colors = big_float_colors(CatalogueFormulas{});

}  // namespace

// Choices count from 1, so choice 3 reads colors[2]; it must not pass the list's length.
BigFloatColor big_float_color_of(int choice) { return colors[size_t(choice - 1)]; }

// The reference is to the thread's single set, which its next call with different bits overwrites.
const InversionTerms<BigFloat>& big_inversion_terms(int bits) {
  thread_local int made_bits = 0;
  thread_local InversionTerms<BigFloat> terms;
  if (made_bits != bits) {
    const HalfTurnConstants k = half_turn_constants(bits);
    terms = {k.cos_c, k.sin_c, k.cos_2c, k.sin_2c, k.half_pi_rest};
    made_bits = bits;
  }
  return terms;
}

}  // namespace engine
