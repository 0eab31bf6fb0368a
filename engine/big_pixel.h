// SPDX-License-Identifier: GPL-3.0-or-later
// One pixel in BigFloat (engine/bigfloat.h), for pictures deeper than four
// doubles reach: the iteration, the tests, the floor and the colours of
// engine/wide_pixel.h on its exact values, at the precision of its start
// point, and the inversion with the half turn's constants at that
// precision. Slow, and right at any depth.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/bigfloat.h"
#include "engine/wide_pixel.h"

namespace engine {

inline bool positive(const BigFloat& v) { return !v.is_zero() && !v.is_negative(); }
inline bool negative(const BigFloat& v) { return !v.is_zero() && v.is_negative(); }
inline double nearest_double(const BigFloat& v) { return v.to_double(); }

// a - b exactly, at the bits that hold it.
inline BigFloat exact_difference(const BigFloat& a, const BigFloat& b) {
  if (a.is_zero() || b.is_zero()) return a - b;
  const int64_t top = std::max(a.exponent(), b.exponent());
  const int64_t bottom = std::min(a.exponent() - a.precision(), b.exponent() - b.precision());
  const int bits = int(std::min<int64_t>(top - bottom + 1, BigFloat::max_precision));
  return BigFloat(a, bits) - BigFloat(b, bits);
}

// |a - b| < 1e-10 exactly. Rounding is monotonic, so the rounded difference
// decides it unless it rounds to the tolerance itself; then the exact one.
inline bool closer_than_tolerance(const BigFloat& a, const BigFloat& b) {
  const BigFloat tolerance(convergence);
  const BigFloat rounded = absolute(a - b);
  if (!(rounded == tolerance)) return rounded < tolerance;
  return absolute(exact_difference(a, b)) < tolerance;
}

inline bool agree(const BigFloat& xx, const BigFloat& x, const BigFloat& yy, const BigFloat& y) {
  return closer_than_tolerance(xx, x) && closer_than_tolerance(yy, y);
}

struct BigPixel {
  int step;
  BigFloat x, y;
};

template <class F>
BigPixel iterate(BigFloat x, BigFloat y, int limit = step_limit) {
  const int step = iterate_in_place<F>(x, y, limit);
  return {step, std::move(x), std::move(y)};
}

// What a picture's pixels are made by but their formula and start points
// (engine/picture.h): its own colour rule or null, its scheme, whether the
// inversion is on, and the step limit.
struct PixelRules {
  int (*own_colors)(int step, double x, double y);
  bool level_decomposition;
  bool inversion;
  int steps;
};

// The rules of an engine::Picture (engine/picture.h, which includes this
// header through its procedures, not the other way round).
template <class Picture>
PixelRules pixel_rules(const Picture& picture) {
  using Scheme = decltype(picture.scheme);
  return {picture.own_colors, picture.scheme == Scheme::level_decomposition, picture.inversion,
          picture.steps};
}

// A pixel's colour value, and the step that coloured it (unconverged_step
// where it took every step).
struct ColoredPixel {
  int color;
  int step;
};

// The pixel that starts at (x, y), at their precision, with `inversion`
// for the inversion when it is on.
template <class F>
ColoredPixel big_float_color(const PixelRules& rules, BigFloat x, BigFloat y,
                             const InversionTerms<BigFloat>& inversion) {
  if (rules.inversion) invert(x, y, inversion);
  const BigPixel pixel = iterate<F>(std::move(x), std::move(y), rules.steps);
  return {wide_color<F>(rules.own_colors, rules.level_decomposition, pixel.step, pixel.x, pixel.y),
          pixel.step};
}

// big_float_color of formula `choice`.
using BigFloatColor = ColoredPixel (*)(const PixelRules& rules, BigFloat x, BigFloat y,
                                       const InversionTerms<BigFloat>& inversion);
BigFloatColor big_float_color_of(int choice);

// The inversion's terms at `bits`, made once for each precision a thread
// asks for in turn.
const InversionTerms<BigFloat>& big_inversion_terms(int bits);

}  // namespace engine
