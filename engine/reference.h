// SPDX-License-Identifier: GPL-3.0-or-later
// A reference orbit computed at full precision, and pixels iterated in a
// wider type than doubles: near a root whose residue the colour reads
// (engine/perturbation.h), and on their own where no reference vouches for
// them.
//
// R is a BigFloat or a two-double expansion: a type with + - * / on itself,
// double · R and R · double, unary minus, less-than and R(double).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/bigfloat.h"
#include "engine/perturbation.h"
#include "engine/pixel.h"
#include "engine/wide.h"

namespace engine {

// ---- The reference orbit --------------------------------------------------------

template <class R>
inline R magnitude_of(const R& v) {
  return v < R(0.0) ? -v : v;
}

template <class R>
inline double sign_of(const R& v) {
  return v < R(0.0) ? -1.0 : 1.0;
}

inline double to_double(const BigFloat& v) { return v.to_double(); }
template <int n>
inline double to_double(const Expansion<double, n>& v) {
  return v.part[0] + v.part[1];
}

// A value of R whose floors are told to a tape of margins (none, where the
// tape is null): the formula's template on it is R's own update, with the
// floor and its margins decided on the full-precision values.
template <class R>
struct Taped {
  R v;
  std::vector<Margin>* tape;

  friend Taped operator+(const Taped& a, const Taped& b) { return {a.v + b.v, a.tape}; }
  friend Taped operator-(const Taped& a, const Taped& b) { return {a.v - b.v, a.tape}; }
  friend Taped operator*(const Taped& a, const Taped& b) { return {a.v * b.v, a.tape}; }
  friend Taped operator/(const Taped& a, const Taped& b) { return {a.v / b.v, a.tape}; }
  friend Taped operator*(double a, const Taped& b) { return {a * b.v, b.tape}; }
  friend Taped operator*(const Taped& a, double b) { return {a.v * b, a.tape}; }
  friend Taped operator/(double a, const Taped& b) { return {R(a) / b.v, b.tape}; }

  friend Taped floor_denominator(const Taped& d) {
    const R floor(denominator_floor);
    const R magnitude = magnitude_of(d.v);
    if (d.tape != nullptr) d.tape->push_back({to_double(magnitude - floor), sign_of(d.v)});
    return {magnitude < floor ? floor : d.v, d.tape};
  }
  friend Taped floor_nonnegative(const Taped& d) { return floor_denominator(d); }
};

// Whether a coordinate lies below the doubles' reach but is not zero.
inline bool below_doubles(const BigFloat& v) { return !v.is_zero() && v.exponent() < -900; }

// The points of a reference orbit at full precision.
struct ExactOrbit {
  std::vector<BigFloat> x, y;
};

// The orbit of formula F from (x0, y0), at their precision; its points at
// full precision into `exact`.
template <class F>
ReferenceOrbit reference_orbit(const BigFloat& x0, const BigFloat& y0, int limit,
                               ExactOrbit& exact) {
  ReferenceOrbit orbit;
  orbit.limit = limit;
  for (std::vector<double>* v : {&orbit.x, &orbit.y}) v->reserve(size_t(limit) + 1);
  orbit.converge_x.reserve(size_t(limit));
  orbit.converge_y.reserve(size_t(limit));
  orbit.trusted = limit;
  orbit.step = limit;
  const BigFloat tolerance(convergence);
  Taped<BigFloat> x{x0, &orbit.floors}, y{y0, &orbit.floors};
  BigFloat xx(first_previous), yy(first_previous);
  for (int k = 0; k <= limit; ++k) {
    orbit.x.push_back(x.v.to_double());
    orbit.y.push_back(y.v.to_double());
    exact.x.push_back(x.v);
    exact.y.push_back(y.v);
    if (!std::isfinite(orbit.x.back()) || !std::isfinite(orbit.y.back()) || below_doubles(x.v) ||
        below_doubles(y.v)) {
      // The update that led there is no guide either.
      orbit.trusted = std::max(k - 1, 0);
      break;
    }
    if (k == limit) break;
    F::update(x, y);
    const BigFloat mx = magnitude_of(xx - x.v) - tolerance, my = magnitude_of(yy - y.v) - tolerance;
    orbit.converge_x.push_back({mx.to_double(), sign_of(xx - x.v)});
    orbit.converge_y.push_back({my.to_double(), sign_of(yy - y.v)});
    if (orbit.step == limit && mx < BigFloat(0.0) && my < BigFloat(0.0)) orbit.step = k;
    if (k == 0) orbit.floors_per_update = int(orbit.floors.size());
    xx = x.v;
    yy = y.v;
  }
  return orbit;
}

// ---- A pixel in a wider type -------------------------------------------------------

// A pixel's end in the wider type R: its step and last point.
template <class R>
struct ExactPixel {
  bool converged;
  int step;
  R x, y;
};

// The pixel from its start (x, y) iterated in R to its end.
template <class F, class R>
ExactPixel<R> iterate_exactly(const R& x0, const R& y0, int limit) {
  const R tolerance(convergence);
  Taped<R> x{x0, nullptr}, y{y0, nullptr};
  R xx(first_previous), yy(first_previous);
  for (int step = 0; step < limit; ++step) {
    F::update(x, y);
    if (magnitude_of(xx - x.v) < tolerance && magnitude_of(yy - y.v) < tolerance)
      return {true, step, x.v, y.v};
    xx = x.v;
    yy = y.v;
  }
  return {false, limit, x.v, y.v};
}

// The finish of a pixel near a root in R: its end, or, where its moves
// shrink slowly for two updates (it was not near a root after all, or near
// the floor's fixed point, where doubles keep every residue), its point
// after `step` updates, none converged, and its last move, to go on in
// doubles.
template <class R>
struct Finish {
  bool ended;
  ExactPixel<R> end;
  int step;
  double x, y, move;
};

template <class F, class R>
Finish<R> finish_exactly(const R& x0, const R& y0, int step, int limit) {
  const R tolerance(convergence);
  Taped<R> x{x0, nullptr}, y{y0, nullptr};
  R xx = x0, yy = y0;
  double previous_move = INFINITY;
  int slow = 0;
  for (; step < limit; ++step) {
    F::update(x, y);
    const R mx = magnitude_of(xx - x.v), my = magnitude_of(yy - y.v);
    if (mx < tolerance && my < tolerance) return {true, {true, step, x.v, y.v}, step, 0, 0, 0};
    const double move = std::fmax(to_double(mx), to_double(my));
    slow = move < root_shrink * previous_move ? 0 : slow + 1;
    if (slow >= 2) return {false, {}, step + 1, to_double(x.v), to_double(y.v), move};
    previous_move = move;
    xx = x.v;
    yy = y.v;
  }
  return {true, {false, limit, x.v, y.v}, limit, 0, 0, 0};
}

// The colour value of formula F's pixel from its end in R, the colour
// rules' comparisons made on the whole values.
template <class F, bool level_decomposition, class R>
int exact_color(int step, const R& x, const R& y) {
  const R zero(0.0);
  int color = step;
  if (F::rule == Rule::three_root_bands)
    color = band_steps.step[step] + (zero < x ? 0 : zero < y ? 45 : 90);
  else if (F::rule == Rule::axis_bands)
    color = band_steps.step[step] + (magnitude_of(x) < magnitude_of(y) ? 0 : 90);
  if (!level_decomposition) return color;
  // 0 < |v / 6.28318| < 0.5 is 0 < |v| < 0.5 · 6.28318, a double exactly.
  const R half_turn(0.5 * level_turn);
  auto in_box = [&](const R& v) {
    const R magnitude = magnitude_of(v);
    return magnitude < half_turn && zero < magnitude;
  };
  if (!in_box(x) || !in_box(y)) return color;
  return color + levels(F::order)[2 * (x < zero) + (y < zero)];
}

}  // namespace engine
