// SPDX-License-Identifier: GPL-3.0-or-later
// The polynomials of the Newton updates, written once for any number type V:
// a double, or a vector of doubles whose lanes each carry one pixel (V needs
// +, -, * with V and with double).
//
// Every term is a chain of products taken from the left, the coefficient
// first, then the factors x, then the factors y: 28.0·x⁶·y² is
// ((((((((28.0·x)·x)·x)·x)·x)·x)·y)·y). Terms are then added from the left in
// the order listed. Any other grouping rounds differently and moves pixels on
// the basin boundaries, so nothing here may be factored or reordered.
#pragma once

#include <cstddef>
#include <utility>

namespace engine {

// product·x·…·x with k more factors x, from the left.
template <int k, class V>
inline V times(const V& product, const V& x) {
  if constexpr (k == 0)
    return product;
  else
    return times<k - 1>(product * x, x);
}

// x^i·y^j with no coefficient: the chain starts at the first x (or, without
// one, at the first y).
template <int i, int j, class V>
inline V term(const V& x, const V& y) {
  static_assert(i + j > 0);
  if constexpr (i > 0)
    return times<j>(times<i - 1>(x, x), y);
  else
    return times<j - 1>(y, y);
}

// c·x^i·y^j.
template <int i, int j, class V>
inline V term(double c, const V& x, const V& y) {
  static_assert(i + j > 0);
  if constexpr (i > 0)
    return times<j>(times<i - 1>(c * x, x), y);
  else
    return times<j - 1>(c * y, y);
}

// s·s·…·s, `factors` of them, from the left.
template <int factors, class V>
inline V power(const V& s) {
  static_assert(factors > 0);
  return times<factors - 1>(s, s);
}

// How the terms of (x + y)^m are joined: all added (the variations and the
// bonus formulas), or every second one subtracted, which gives the real and
// imaginary parts of (x + iy)^m (the standard formulas).
enum class Signs { plus, alternating };

// first ± second ± ..., from the left. Under alternating signs the terms in
// second, fourth, ... place are subtracted.
template <Signs signs, class V, class... Rest, std::size_t... place>
inline V signed_sum(std::index_sequence<place...>, V total, const Rest&... rest) {
  ((total = signs == Signs::alternating && place % 2 == 0 ? total - rest : total + rest), ...);
  return total;
}

template <Signs signs, class V, class... Rest>
inline V sum(const V& first, const Rest&... rest) {
  return signed_sum<signs>(std::index_sequence_for<Rest...>{}, first, rest...);
}

// ---- (x + y)^(n - 1) split by the parity of the power of y -----------------
// even_part: the terms with even powers of y (under alternating signs, the real
// part P of (x + iy)^(n-1)); odd_part: the terms with odd powers of y (the
// imaginary part Q).

template <int n, Signs s, class V>
inline V even_part(const V& x, const V& y) {
  static_assert(n >= 3 && n <= 9);
  if constexpr (n == 3)
    return sum<s>(term<2, 0>(x, y), term<0, 2>(x, y));
  else if constexpr (n == 4)
    return sum<s>(term<3, 0>(x, y), term<1, 2>(3.0, x, y));
  else if constexpr (n == 5)
    return sum<s>(term<4, 0>(x, y), term<2, 2>(6.0, x, y), term<0, 4>(x, y));
  else if constexpr (n == 6)
    return sum<s>(term<5, 0>(x, y), term<3, 2>(10.0, x, y), term<1, 4>(5.0, x, y));
  else if constexpr (n == 7)
    return sum<s>(term<6, 0>(x, y), term<4, 2>(15.0, x, y), term<2, 4>(15.0, x, y),
                  term<0, 6>(x, y));
  else if constexpr (n == 8)
    return sum<s>(term<7, 0>(x, y), term<5, 2>(21.0, x, y), term<3, 4>(35.0, x, y),
                  term<1, 6>(7.0, x, y));
  else
    return sum<s>(term<8, 0>(x, y), term<6, 2>(28.0, x, y), term<4, 4>(70.0, x, y),
                  term<2, 6>(28.0, x, y), term<0, 8>(x, y));
}

// The odd terms as summed; in order 9 their common binomial factor 8 is left
// out here and applied to the whole sum by the caller.
template <int n, Signs s, class V>
inline V odd_terms(const V& x, const V& y) {
  static_assert(n >= 3 && n <= 9);
  if constexpr (n == 3)
    return term<1, 1>(2.0, x, y);
  else if constexpr (n == 4)
    return sum<s>(term<2, 1>(3.0, x, y), term<0, 3>(x, y));
  else if constexpr (n == 5)
    return sum<s>(term<3, 1>(4.0, x, y), term<1, 3>(4.0, x, y));
  else if constexpr (n == 6)
    return sum<s>(term<4, 1>(5.0, x, y), term<2, 3>(10.0, x, y), term<0, 5>(x, y));
  else if constexpr (n == 7)
    return sum<s>(term<5, 1>(6.0, x, y), term<3, 3>(20.0, x, y), term<1, 5>(6.0, x, y));
  else if constexpr (n == 8)
    return sum<s>(term<6, 1>(7.0, x, y), term<4, 3>(35.0, x, y), term<2, 5>(21.0, x, y),
                  term<0, 7>(x, y));
  else
    return sum<s>(term<7, 1>(x, y), term<5, 3>(7.0, x, y), term<3, 5>(7.0, x, y), term<1, 7>(x, y));
}

template <int n, Signs s, class V>
inline V odd_part(const V& x, const V& y) {
  if constexpr (n == 9)
    return odd_terms<n, s>(x, y) * 8.0;
  else
    return odd_terms<n, s>(x, y);
}

}  // namespace engine
