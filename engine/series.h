// SPDX-License-Identifier: GPL-3.0-or-later
// The series skip: the first updates of every pixel of a window at once.
//
// Along the reference orbit, a pixel's difference after k updates is a
// function of its start difference d0 = (u, v), which near 0 is
//   d_k ≈ A_k·d0 + Q_k(d0),
// A_k a 2x2 real matrix and Q_k quadratic in u and v (the formulas of the
// second variation and the bonus family are not holomorphic, so both are
// taken per component, not as complex numbers). The formula's own template
// on Jet values (a reference intermediate with its first and second
// derivatives) gives A and Q step by step.
//
// The derivatives are taken in the start difference in units of 2^unit
// (the pixels' spacing), and held over a scale σ = 2^e common to all of
// them: so they stay doubles of a moderate size at any depth, the scale
// taking what the doubles' range cannot. In these terms the quadratic
// terms of a product take its cross terms times σ.
//
// Every pixel may start at update K, its difference d_K from the series,
// where for each update before K, over every start difference of the
// window:
// - the quadratic term is at most 1e-6 of the linear one, component by
//   component (so the terms beyond it, which the series drops, are some
//   1e-12 of the difference);
// - no floor can be decided otherwise than the reference's: each divisor's
//   margin exceeds twice the reach of its difference, its linear and
//   quadratic terms at their largest over the window;
// - no pixel can converge: in each update one coordinate's convergence
//   margin exceeds twice the reach of the difference of its move.
// A divisor on the floor's edge inside the window at update 0 (formula k
// near (-8e-5, 0.38)) thus leaves nothing to skip.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/formula.h"
#include "engine/perturbation.h"

namespace engine {

// The common scale of a series' derivatives, 2^exponent, and that as a
// double (0 below the doubles' range, where the quadratic terms it
// multiplies are nothing to the linear ones); and the window's radius in
// the start differences' units.
struct JetScale {
  int64_t exponent;
  double sigma;
  double radius;

  void set(int64_t e) {
    exponent = e;
    sigma = e < -1074 ? 0.0 : std::ldexp(1.0, int(std::min<int64_t>(e, 1023)));
  }
};

// The reach over the window of what a Jet's derivatives add to its value.
struct JetReach {
  double linear, quadratic;
};

// A reference intermediate of the update, in doubles, with its derivatives
// in the start difference (in its units) over the scale.
struct Jet {
  double v;
  double du, dv;         // first derivatives
  double duu, duv, dvv;  // second derivatives
  Floors<double>* floors;
  const JetScale* scale;
  bool* floor_may_change;

  JetReach reach() const {
    const double s = scale->sigma, r = scale->radius;
    return {(std::fabs(du) + std::fabs(dv)) * r * s,
            0.5 * (std::fabs(duu) + 2 * std::fabs(duv) + std::fabs(dvv)) * r * r * s};
  }
  // Whether the quadratic terms' reach is at most `share` of the linear
  // ones' (the scale is common to both).
  bool truncated_well(double share) const {
    const double r = scale->radius;
    const double linear = (std::fabs(du) + std::fabs(dv)) * r;
    const double quadratic = 0.5 * (std::fabs(duu) + 2 * std::fabs(duv) + std::fabs(dvv)) * r * r;
    return std::isfinite(linear) && std::isfinite(quadratic) && quadratic <= share * linear;
  }

  Jet with(double v_, double du_, double dv_, double duu_, double duv_, double dvv_) const {
    return {v_, du_, dv_, duu_, duv_, dvv_, floors, scale, floor_may_change};
  }

  friend Jet operator+(const Jet& a, const Jet& b) {
    return a.with(a.v + b.v, a.du + b.du, a.dv + b.dv, a.duu + b.duu, a.duv + b.duv, a.dvv + b.dvv);
  }
  friend Jet operator-(const Jet& a, const Jet& b) {
    return a.with(a.v - b.v, a.du - b.du, a.dv - b.dv, a.duu - b.duu, a.duv - b.duv, a.dvv - b.dvv);
  }
  friend Jet operator*(const Jet& a, const Jet& b) {
    const double s = a.scale->sigma;
    return a.with(a.v * b.v, a.du * b.v + a.v * b.du, a.dv * b.v + a.v * b.dv,
                  a.duu * b.v + s * (2 * a.du * b.du) + a.v * b.duu,
                  a.duv * b.v + s * (a.du * b.dv + a.dv * b.du) + a.v * b.duv,
                  a.dvv * b.v + s * (2 * a.dv * b.dv) + a.v * b.dvv);
  }
  friend Jet operator*(double c, const Jet& a) {
    return a.with(c * a.v, c * a.du, c * a.dv, c * a.duu, c * a.duv, c * a.dvv);
  }
  friend Jet operator*(const Jet& a, double c) { return c * a; }
  friend Jet reciprocal(const Jet& b) {
    const double s = b.scale->sigma;
    const double r = 1 / b.v, r2 = r * r, r3 = r2 * r;
    return b.with(r, -b.du * r2, -b.dv * r2, s * (2 * b.du * b.du * r3) - b.duu * r2,
                  s * (2 * b.du * b.dv * r3) - b.duv * r2, s * (2 * b.dv * b.dv * r3) - b.dvv * r2);
  }
  friend Jet operator/(const Jet& a, const Jet& b) { return a * reciprocal(b); }
  friend Jet operator/(double c, const Jet& b) { return c * reciprocal(b); }

  // The reference's floor decision, which holds for the whole window only
  // while the divisor's reach stays within its margin's distance from
  // either edge.
  friend Jet floor_denominator(const Jet& divisor) {
    const Margin margin = *divisor.floors->next++;
    const JetReach reach = divisor.reach();
    const double spread = 2 * (reach.linear + reach.quadratic);
    const double f = denominator_floor;
    const bool holds = margin.value >= 0 ? margin.value > spread
                                         : -margin.value > spread && margin.value + 2 * f > spread;
    if (!holds) *divisor.floor_may_change = true;
    if (margin.value < 0) return divisor.with(f, 0, 0, 0, 0, 0);
    return divisor;
  }
  friend Jet floor_nonnegative(const Jet& d) { return floor_denominator(d); }
};

// The skip found along an orbit: every pixel may start after `updates`
// updates, its difference A·d0 + Q(d0) by the coefficients of each
// coordinate, in the start difference in its units, times 2^exponent.
// Without a skip, the difference is the start difference.
struct SeriesSkip {
  int updates = 0;
  struct Coordinate {
    double du, dv, duu, duv, dvv;
    double at(double u, double v) const {
      return du * u + dv * v + 0.5 * (duu * u * u + 2 * duv * u * v + dvv * v * v);
    }
  } x{1, 0, 0, 0, 0}, y{0, 1, 0, 0, 0};
  int64_t exponent = 0;
};

// The quadratic term's share of the linear one that the skip allows.
inline constexpr double series_quadratic_share = 1e-6;

// The longest skip along `orbit`, at most `most` updates, for start
// differences in units of 2^unit within `radius` of them in each
// coordinate.
template <class F>
SeriesSkip series_skip(const ReferenceOrbit& orbit, int64_t unit, double radius, int most) {
  SeriesSkip skip;
  skip.exponent = unit;
  if (!(radius > 0) || !std::isfinite(radius)) return skip;
  most = std::min(most, orbit.trusted);
  JetScale scale;
  scale.set(unit);
  scale.radius = radius;
  bool floor_may_change = false;
  Jet x{orbit.x[0], 1, 0, 0, 0, 0, nullptr, &scale, &floor_may_change};
  Jet y{orbit.y[0], 0, 1, 0, 0, 0, nullptr, &scale, &floor_may_change};
  // Derivatives past this are moved into the scale.
  constexpr double largest = 0x1p512;
  for (int k = 0; k < most; ++k) {
    Floors<double> floors{orbit.floors_of(k), false};
    Jet nx = x, ny = y;
    nx.floors = ny.floors = &floors;
    nx.v = orbit.x[size_t(k)];
    ny.v = orbit.y[size_t(k)];
    F::update(nx, ny);
    if (floor_may_change) break;
    // The move's difference: the previous point's less the new one's, the
    // previous point being (256, 256), with no difference, for update 0.
    auto surely_apart = [&](const Jet& previous, const Jet& next, const Margin& margin) {
      const Jet move = k == 0 ? -1.0 * next : previous - next;
      const JetReach reach = move.reach();
      return margin.value > 2 * (reach.linear + reach.quadratic);
    };
    if (!surely_apart(x, nx, orbit.converge_x[size_t(k)]) &&
        !surely_apart(y, ny, orbit.converge_y[size_t(k)]))
      break;
    if (!nx.truncated_well(series_quadratic_share) || !ny.truncated_well(series_quadratic_share))
      break;
    x = nx;
    y = ny;
    if (std::fmax(std::fmax(std::fabs(x.du), std::fabs(x.dv)),
                  std::fmax(std::fabs(y.du), std::fabs(y.dv))) > largest) {
      for (Jet* j : {&x, &y})
        *j = j->with(j->v, j->du / largest, j->dv / largest, j->duu / largest, j->duv / largest,
                     j->dvv / largest);
      scale.set(scale.exponent + 512);
    }
    skip.updates = k + 1;
    skip.x = {x.du, x.dv, x.duu, x.duv, x.dvv};
    skip.y = {y.du, y.dv, y.duu, y.duv, y.dvv};
    skip.exponent = scale.exponent;
  }
  return skip;
}

}  // namespace engine
