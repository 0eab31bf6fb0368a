// SPDX-License-Identifier: GPL-3.0-or-later
// What the four formula families share: the denominator floor, the common
// denominator of the complex updates, and the names of the colour rules.
//
// A formula is a type with its family and order (those of its catalogue
// entry), its colour rule and its update,
//   template <class V> static void update(V& x, V& y);
// which replaces the point by the next one. V is a double, or a vector type
// whose lanes each hold one pixel's coordinate; the vector type supplies the
// same operators and its own floor_denominator, so one source serves both.
#pragma once

#include <cmath>

#include "engine/catalogue.h"
#include "engine/polynomials.h"

namespace engine {

// The iteration of a pixel: at most a picture's step limit of updates, until
// two successive points agree to within 1e-10 in both coordinates. The limit
// is 256 unless a picture asks for another, from 16 to 65,536.
inline constexpr int step_limit = 256;
inline constexpr int least_step_limit = 16, most_step_limit = 65536;
// The step that colours a pixel that never converged, whatever the limit:
// the one it has under the limit of 256.
inline constexpr int unconverged_step = 256;
inline constexpr double convergence = 1e-10;
// The previous point before the first update, which therefore passes the
// test only if it lands within 1e-10 of (256, 256).
inline constexpr double first_previous = 256.0;

// The smallest magnitude a divisor may have; smaller ones, of either sign,
// are replaced by it.
inline constexpr double denominator_floor = 5e-05;

// The test is strict, so a divisor of exactly 5e-05 (or -5e-05) is kept.
template <class V>
inline V floor_denominator(const V& d) {
  return std::fabs(d) < denominator_floor ? V(denominator_floor) : d;
}

// The same floor for a divisor that cannot be negative (a product of sums
// of squares, or a NaN). On doubles it is the floor above; a vector type may
// take the larger of the floor and the divisor instead, which is the same
// for every such divisor, a NaN included, in one instruction.
template <class V>
inline V floor_nonnegative(const V& d) {
  return floor_denominator(d);
}

// n · (x·x + y·y)^(n-1), the product of the n - 1 factors taken from the
// left and then times n, through the floor. The factor n is an exact small
// integer, so writing it as a double changes nothing. Never negative: +0 at
// the origin, a NaN or infinity out of the double range.
template <int n, class V>
inline V common_denominator(const V& x, const V& y) {
  const V sqsum = x * x + y * y;
  return floor_nonnegative(power<n - 1>(sqsum) * double(n));
}

// Base colour rules, applied to the step count and the last point.
enum class Rule {
  plain_count,       // the step count itself
  three_root_bands,  // bands of 45 by the sign of x, then of y
  axis_bands,        // bands of 45 by which coordinate dominates
};

// The rule of the standard formula of order n, which the second variation
// and the bonus formulas share.
inline constexpr Rule standard_rule(int n) {
  return n == 3 ? Rule::three_root_bands : n == 4 ? Rule::axis_bands : Rule::plain_count;
}

}  // namespace engine
