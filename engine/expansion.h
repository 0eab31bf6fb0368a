// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers wider than a double: a floating-point expansion, the unevaluated
// sum of n doubles (two, three or four: about 106, 159 or 212 bits), in the
// manner of the QD library of Hida, Li and Bailey.
//
// The parts of an expansion fall in levels: part k is about 2^-53k of the
// whole, and each part that is not zero outweighs the sum of those after it,
// so the first part is the value to within about its last bit. Arithmetic
// sorts the partial results of an operation into those levels (the operands'
// parts, their products by level), adds the terms of every level but the last
// with two-sums, passing each addition's exact error down to the next level,
// adds the last level's terms plainly, and renormalises: the error of an
// operation is then a few units of the last part's level, 2^-53n of its
// operands' magnitudes. A sum is exact to that measure of its operands (as in
// QD's "sloppy" addition), not of its result: a near cancellation keeps its
// absolute error, which is what the pictures need, since every point they
// compute stays within a few units of the unit circle's scale. Division is a
// product by the divisor's reciprocal, found by Newton's method from a
// double's: two divisions by one divisor (the formulas have such pairs) then
// share it.
//
// The parts are D: a double, or a vector of doubles that carries one pixel
// a lane, so that one source serves the plain procedure and the lanes. D
// supplies D(double), + - * /, the comparisons less_than and equal, which
// give its mask type, and select(mask, a, b); a vector type also its width,
// lanes_below and, where it has one, its fused multiply-subtract
// (error_free.h).
// Every operation is then the same sequence of IEEE operations lane by lane,
// without a branch, so a lane ends exactly as the same number computed alone.
//
// Constants stay what they are: a double operand is the expansion whose
// first part is that double and whose other parts are zero, exactly.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "engine/error_free.h"

namespace engine {

// A double's comparisons and selection, as a one-lane vector's.
inline bool less_than(double a, double b) { return a < b; }
inline bool equal(double a, double b) { return a == b; }
inline double select(bool mask, double a, double b) { return mask ? a : b; }
inline bool both(bool a, bool b) { return a && b; }
inline bool but_not(bool a, bool b) { return a && !b; }
inline bool any_set(bool mask) { return mask; }
inline double absolute(double a) { return std::fabs(a); }
inline double maximum(double a, double b) { return a > b ? a : b; }

template <class D>
inline constexpr int lane_count = D::width;
template <>
inline constexpr int lane_count<double> = 1;

template <class D, int n>
struct Expansion {
  static_assert(n >= 2 && n <= 4, "two, three or four doubles");
  using Part = D;
  static constexpr int parts = n;
  // The lanes of a vector type, which the lane loop sees through.
  static constexpr int width = lane_count<D>;

  D part[n];

  Expansion() = default;
  Expansion(double d) {  // NOLINT: a double is carried exactly
    part[0] = D(d);
#pragma GCC unroll 4
    for (int k = 1; k < n; ++k) part[k] = D(0.0);
  }

  static auto lanes_below(int count) { return D::lanes_below(count); }
};

// ---- The levels of an operation ---------------------------------------------------
namespace expansion_steps {

template <class D, size_t a, size_t b>
inline std::array<D, a + b> joined(const std::array<D, a>& first, const std::array<D, b>& second) {
  std::array<D, a + b> all;
#pragma GCC unroll 16
  for (size_t i = 0; i < a; ++i) all[i] = first[i];
#pragma GCC unroll 16
  for (size_t i = 0; i < b; ++i) all[a + i] = second[i];
  return all;
}

inline constexpr size_t less_one(size_t m) { return m > 0 ? m - 1 : 0; }

// The terms added from the left with two-sums: the rounded sum, and each
// addition's error in `errors`.
template <class D, size_t m>
inline D two_sum_chain(const std::array<D, m>& terms, std::array<D, less_one(m)>& errors) {
  if constexpr (m == 0) {
    return D(0.0);
  } else {
    D sum = terms[0];
#pragma GCC unroll 16
    for (size_t i = 1; i < m; ++i) {
      const Split<D> s = two_sum(sum, terms[i]);
      sum = s.high;
      errors[i - 1] = s.low;
    }
    return sum;
  }
}

template <class D, size_t m>
inline D plain_sum(const std::array<D, m>& terms) {
  if constexpr (m == 0) {
    return D(0.0);
  } else {
    D sum = terms[0];
#pragma GCC unroll 16
    for (size_t i = 1; i < m; ++i) sum = sum + terms[i];
    return sum;
  }
}

// Two-sums from the last value up: the same values, their sum carried to
// the first exactly and each rounding's error left in the place of the
// value it took in. Where the values are a product's levels (`by_level`),
// each outweighs the sum of those below it by its exponent but where it has
// cancelled: the first never does (it is the leading product's rounded
// value), and a fast two-sum takes it in; the last two, whose fast two-sum
// errs only where they stand the wrong way round and then by at most a unit
// of the last level, take one too; the others keep the two-sum.
template <bool by_level, class D, size_t m>
inline std::array<D, m> gathered_up(const std::array<D, m>& x) {
  std::array<D, m> e;
  D s = x[m - 1];
#pragma GCC unroll 8
  for (int i = int(m) - 2; i >= 0; --i) {
    const Split<D> t = by_level && (i == 0 || i == int(m) - 2) ? fast_two_sum(x[size_t(i)], s)
                                                               : two_sum(x[size_t(i)], s);
    s = t.high;
    e[size_t(i + 1)] = t.low;
  }
  e[0] = s;
  return e;
}

// m >= n values, roughly by level but of any order, made an expansion of n
// parts of the same sum: gathered up, then two-sums from the second down
// spread the remainders so that each part outweighs the rest; the last part
// takes what remains. Where the values are a product's levels, every
// remainder spread down is zero or a multiple of a unit above the next
// error's magnitude (each error of the gathering is a multiple of the unit
// of the sum it left, and at most half the unit of the sum below it), so
// fast two-sums spread them exactly; where the first values may have
// cancelled (a sum's), the errors left below are gathered up once more, or
// the first part could stray from the value by hundreds of units of its last
// bit.
template <int n, bool by_level = false, class D, size_t m>
inline Expansion<D, n> renormalized(const std::array<D, m>& x) {
  static_assert(m >= size_t(n));
  std::array<D, m> e = gathered_up<by_level>(x);
  if constexpr (!by_level && n > 2) e = gathered_up<false>(e);
  Expansion<D, n> r;
  r.part[0] = e[0];
  D carry = e[1];
#pragma GCC unroll 4
  for (int i = 1; i < n - 1; ++i) {
    const Split<D> t =
        by_level ? fast_two_sum(carry, e[size_t(i + 1)]) : two_sum(carry, e[size_t(i + 1)]);
    r.part[i] = t.high;
    carry = t.low;
  }
#pragma GCC unroll 4
  for (size_t i = size_t(n); i < m; ++i) carry = carry + e[i];
  r.part[n - 1] = carry;
  return r;
}

// Level by level, the sum (or difference) of a and b, into out[level..n-1];
// `carried` holds the errors of the level above.
template <bool subtract, int level, int n, class D, size_t carried>
inline void sum_levels(const D* a, const D* b, const std::array<D, carried>& carry, D* out) {
  if constexpr (level == n - 1) {
    out[level] = (subtract ? a[level] - b[level] : a[level] + b[level]) + plain_sum(carry);
  } else {
    const Split<D> ab = subtract ? two_difference(a[level], b[level]) : two_sum(a[level], b[level]);
    std::array<D, carried + 1> errors;
    D sum = ab.high;
#pragma GCC unroll 8
    for (size_t i = 0; i < carried; ++i) {
      const Split<D> s = two_sum(sum, carry[i]);
      sum = s.high;
      errors[i] = s.low;
    }
    errors[carried] = ab.low;
    out[level] = sum;
    sum_levels<subtract, level + 1, n>(a, b, errors, out);
  }
}

template <bool subtract, int n, class D>
inline Expansion<D, n> sum(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  if constexpr (n == 2) {
    // Two levels: the first's error joins the second, and the first part
    // outweighs the second's sum by its exponent, so a fast two-sum
    // renormalises.
    const Split<D> high =
        subtract ? two_difference(a.part[0], b.part[0]) : two_sum(a.part[0], b.part[0]);
    const D low = high.low + (subtract ? a.part[1] - b.part[1] : a.part[1] + b.part[1]);
    const Split<D> r = fast_two_sum(high.high, low);
    Expansion<D, 2> e;
    e.part[0] = r.high;
    e.part[1] = r.low;
    return e;
  }
  std::array<D, n> levels;
  sum_levels<subtract, 0, n>(a.part, b.part, std::array<D, 0>{}, levels.data());
  return renormalized<n>(levels);
}

// The products a_i · b_j with i + j == level, i < na, j < nb: from i = first
// to i = last.
inline constexpr int first_factor(int level, int nb) {
  return level - nb + 1 > 0 ? level - nb + 1 : 0;
}
inline constexpr int last_factor(int level, int na) { return level < na - 1 ? level : na - 1; }
inline constexpr size_t products_at(int level, int na, int nb) {
  const int count = last_factor(level, na) - first_factor(level, nb) + 1;
  return count > 0 ? size_t(count) : 0;
}

// Level by level, the product of a (na parts) and b (nb parts) to n parts,
// into out[level..n-1]: the level's products exactly, the errors of the
// products of the level above (`low`) and of its additions (`carry`); on the
// last level the products are added plainly.
template <int level, int n, int na, int nb, class D, size_t lows, size_t carried>
inline void product_levels(const D* a, const D* b, const std::array<D, lows>& low,
                           const std::array<D, carried>& carry, D* out) {
  constexpr int first = first_factor(level, nb), last = last_factor(level, na);
  if constexpr (level == n - 1) {
    D total = plain_sum(joined(low, carry));
#pragma GCC unroll 4
    for (int i = first; i <= last; ++i) total = total + a[i] * b[level - i];
    out[level] = total;
  } else {
    constexpr size_t count = products_at(level, na, nb);
    std::array<D, count> high, next_low;
#pragma GCC unroll 4
    for (int i = first; i <= last; ++i) {
      const Split<D> p = two_product(a[i], b[level - i]);
      high[size_t(i - first)] = p.high;
      next_low[size_t(i - first)] = p.low;
    }
    const auto terms = joined(joined(high, low), carry);
    std::array<D, less_one(terms.size())> errors;
    out[level] = two_sum_chain(terms, errors);
    product_levels<level + 1, n, na, nb>(a, b, next_low, errors, out);
  }
}

template <int n, int na, int nb, class D>
inline std::array<D, n> product_levels(const D* a, const D* b) {
  std::array<D, n> levels;
  product_levels<0, n, na, nb>(a, b, std::array<D, 0>{}, std::array<D, 0>{}, levels.data());
  return levels;
}

template <int n, int na, int nb, class D>
inline Expansion<D, n> product(const D* a, const D* b) {
  return renormalized<n, true>(product_levels<n, na, nb>(a, b));
}

// 1/b by Newton's method: a double's reciprocal r, its residual 1 - b·r
// (exact to the level that matters), r + r·(1 - b·r) to two parts; from
// two to three or four parts one more step, which doubles the bits again.
template <class D, int n>
inline Expansion<D, n> reciprocal(const Expansion<D, n>& b) {
  const D r0 = D(1.0) / b.part[0];
  const Split<D> p = two_product(b.part[0], r0);
  D residual = (D(1.0) - p.high) - p.low;  // 1 - p.high is exact: p.high is near 1
#pragma GCC unroll 2
  for (int k = 1; k < (n < 3 ? n : 3); ++k) residual = residual - b.part[k] * r0;
  const Split<D> r = fast_two_sum(r0, r0 * residual);
  if constexpr (n == 2) {
    Expansion<D, 2> two;
    two.part[0] = r.high;
    two.part[1] = r.low;
    return two;
  } else {
    const D pair[2] = {r.high, r.low};
    const Expansion<D, n> near_one = product<n, n, 2>(b.part, pair);
    const Expansion<D, n> rest = sum<true>(Expansion<D, n>(1.0), near_one);
    // r·(1 - b·r) is about 2^-104 of r: two parts of it reach below 2^-212.
    const std::array<D, 2> step = product_levels<2, 2, 2>(pair, rest.part);
    const std::array<D, 4> parts = {r.high, r.low, step[0], step[1]};
    return renormalized<n, true>(parts);
  }
}

}  // namespace expansion_steps

// ---- Arithmetic -------------------------------------------------------------------

namespace expansion_steps {

// Three- and four-double sums and products, fifty to a hundred instructions
// each, are called rather than inlined: inlined into every formula's
// iteration they multiply the compile time and the code for little more
// speed. Everything a call makes is inlined into it (flattened: else the
// compiler leaves a product's levels as calls of their own).
inline constexpr int called_from_parts = 3;

template <bool subtract, class D, int n>
[[gnu::noinline, gnu::flatten]] Expansion<D, n> called_sum(const Expansion<D, n>& a,
                                                           const Expansion<D, n>& b) {
  return sum<subtract>(a, b);
}

template <class D, int n>
[[gnu::noinline, gnu::flatten]] Expansion<D, n> called_product(const Expansion<D, n>& a,
                                                               const Expansion<D, n>& b) {
  return product<n, n, n>(a.part, b.part);
}

// a ± b.
template <bool subtract, class D, int n>
inline Expansion<D, n> sum_of(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  if constexpr (n >= called_from_parts)
    return called_sum<subtract>(a, b);
  else
    return sum<subtract>(a, b);
}

// a · b.
template <class D, int n>
inline Expansion<D, n> product_of(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  if constexpr (n >= called_from_parts)
    return called_product(a, b);
  else
    return product<n, n, n>(a.part, b.part);
}

}  // namespace expansion_steps

template <class D, int n>
inline Expansion<D, n> operator+(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  return expansion_steps::sum_of<false>(a, b);
}
template <class D, int n>
inline Expansion<D, n> operator-(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  return expansion_steps::sum_of<true>(a, b);
}
template <class D, int n>
inline Expansion<D, n> operator+(const Expansion<D, n>& a, double b) {
  return a + Expansion<D, n>(b);
}
template <class D, int n>
inline Expansion<D, n> operator+(double a, const Expansion<D, n>& b) {
  return Expansion<D, n>(a) + b;
}
template <class D, int n>
inline Expansion<D, n> operator-(const Expansion<D, n>& a, double b) {
  return a - Expansion<D, n>(b);
}
template <class D, int n>
inline Expansion<D, n> operator-(double a, const Expansion<D, n>& b) {
  return Expansion<D, n>(a) - b;
}

// Negation is exact: each part's sign turned (-0 - x is -x for every x).
template <class D, int n>
inline Expansion<D, n> operator-(const Expansion<D, n>& a) {
  Expansion<D, n> r;
#pragma GCC unroll 4
  for (int k = 0; k < n; ++k) r.part[k] = D(-0.0) - a.part[k];
  return r;
}

template <class D, int n>
inline Expansion<D, n> operator*(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  return expansion_steps::product_of(a, b);
}
template <class D, int n>
inline Expansion<D, n> operator*(double a, const Expansion<D, n>& b) {
  const D factor[1] = {D(a)};
  return expansion_steps::product<n, 1, n>(factor, b.part);
}
template <class D, int n>
inline Expansion<D, n> operator*(const Expansion<D, n>& a, double b) {
  const D factor[1] = {D(b)};
  return expansion_steps::product<n, n, 1>(a.part, factor);
}

template <class D, int n>
inline Expansion<D, n> reciprocal(const Expansion<D, n>& b) {
  return expansion_steps::reciprocal(b);
}
template <class D, int n>
inline Expansion<D, n> operator/(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  return a * reciprocal(b);
}
template <class D, int n>
inline Expansion<D, n> operator/(double a, const Expansion<D, n>& b) {
  return a * reciprocal(b);
}
template <class D, int n>
inline Expansion<D, n> operator/(const Expansion<D, n>& a, double b) {
  return a * reciprocal(Expansion<D, n>(b));
}

// ---- Comparison ---------------------------------------------------------------------
// Part by part from the first, deciding at the first part that differs; an
// expansion whose parts each outweigh the rest compares so as its value
// does, except within about a unit of its first part's last bit of a value
// whose parts stray from that (renormalisation keeps them within it), and
// with no NaN ever less.

template <class D, int n>
inline auto less_than(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  // The difference of two doubles has the sign of their exact difference.
  D deciding = a.part[n - 1] - b.part[n - 1];
#pragma GCC unroll 4
  for (int k = n - 2; k >= 0; --k)
    deciding = select(equal(a.part[k], b.part[k]), deciding, a.part[k] - b.part[k]);
  return less_than(deciding, D(0.0));
}

// The value's sign: that of its first part that is not zero.
template <class D, int n>
inline auto negative(const Expansion<D, n>& a) {
  D leading = a.part[n - 1];
#pragma GCC unroll 4
  for (int k = n - 2; k >= 0; --k) leading = select(equal(a.part[k], D(0.0)), leading, a.part[k]);
  return less_than(leading, D(0.0));
}

template <class D, int n, class Mask>
inline Expansion<D, n> select(const Mask& mask, const Expansion<D, n>& a,
                              const Expansion<D, n>& b) {
  Expansion<D, n> r;
#pragma GCC unroll 4
  for (int k = 0; k < n; ++k) r.part[k] = select(mask, a.part[k], b.part[k]);
  return r;
}

template <class D, int n>
inline Expansion<D, n> absolute(const Expansion<D, n>& a) {
  return select(negative(a), -a, a);
}

// b when either is a NaN, as maxpd.
template <class D, int n>
inline Expansion<D, n> maximum(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  return select(less_than(b, a), a, b);
}

}  // namespace engine
