// SPDX-License-Identifier: GPL-3.0-or-later
// Error-free transformations: the sum, difference and product of two doubles
// as the rounded result and its rounding error, both doubles, whose sum is
// exactly the true result. Every wider number type is built on them.
//
// D is a double or a vector of doubles (one pixel a lane) with the operators
// + - * and a broadcasting D(double); each operation below is then made lane
// by lane with the same roundings as on doubles. The product's error comes
// from a fused multiply-subtract where D has one (one rounding, so the error
// is exact), and otherwise from Dekker's product of halves split by
// Veltkamp's constant. Both give the exact error, so the two agree bit for
// bit wherever Dekker's product is exact (operands below about 1e299 in
// magnitude and products above about 1e-290); a fused operation is used for
// nothing else, since a fused sum of products would round otherwise than
// the same sum without one.
#pragma once

#include <cmath>

namespace engine {

// high + low exactly, with high the rounded value.
template <class D>
struct Split {
  D high, low;
};

// Whether D has a fused multiply-add: a vector type that has one says so by
// specialising this. A double has the C library's std::fma, which is exact
// everywhere (the instruction where the CPU has it, a careful emulation
// where not), so that one pixel at a time agrees bit for bit with the lanes
// of every unit, at every magnitude; only WebAssembly, which has no such
// instruction and whose emulation is slow, takes Dekker's product.
template <class D>
inline constexpr bool has_fused_multiply_add = false;
template <>
inline constexpr bool has_fused_multiply_add<double> =
#if defined(__EMSCRIPTEN__)
    false;
#else
    true;
#endif

// a · b - c with one rounding; only called where has_fused_multiply_add.
inline double fused_multiply_subtract(double a, double b, double c) { return std::fma(a, b, -c); }

// Knuth's two-sum: exact for any a and b.
template <class D>
inline Split<D> two_sum(const D& a, const D& b) {
  const D s = a + b;
  const D b_part = s - a;
  return {s, (a - (s - b_part)) + (b - b_part)};
}

// The same for a - b.
template <class D>
inline Split<D> two_difference(const D& a, const D& b) {
  const D s = a - b;
  const D b_part = s - a;
  return {s, (a - (s - b_part)) - (b + b_part)};
}

// Dekker's fast two-sum: exact when a is 0 or its exponent is at least b's.
template <class D>
inline Split<D> fast_two_sum(const D& a, const D& b) {
  const D s = a + b;
  return {s, b - (s - a)};
}

// Veltkamp's split of a into two halves of 26 bits each.
template <class D>
inline Split<D> halves(const D& a) {
  const D scaled = D(134217729.0) * a;  // 2^27 + 1
  const D high = scaled - (scaled - a);
  return {high, a - high};
}

template <class D>
inline Split<D> two_product(const D& a, const D& b) {
  const D p = a * b;
  if constexpr (has_fused_multiply_add<D>) {
    return {p, fused_multiply_subtract(a, b, p)};
  } else {
    const Split<D> x = halves(a), y = halves(b);
    return {p, ((x.high * y.high - p) + x.high * y.low + x.low * y.high) + x.low * y.low};
  }
}

}  // namespace engine
