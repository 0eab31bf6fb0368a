// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels by perturbation: one reference orbit computed once at full
// precision, every other pixel carried as its small difference from it in
// doubles.
//
// The reference is a number type R wide enough for the window (four
// doubles, or a binary float of any precision) that has + - * / with
// itself, double · R and R · double, unary minus, less-than, R(double) and
// to_double. Its orbit keeps every point up to the step limit, rounded to
// doubles, and, at full precision, the margins of every decision a pixel's
// iteration makes: per update, how far each of its divisors lies from the
// denominator floor, and how far each coordinate's move lies from the
// tolerance of the convergence test.
//
// A pixel's update runs the formula's own template on Difference values:
// each holds an intermediate of the reference's update (recomputed in
// doubles from the reference's point) and the pixel's difference from it,
// combined by the exact rules d(a ± b) = da ± db, d(a·b) = da·b + A·db and
// d(a/b) = (da·B − A·db)/(B·b), with A, B the reference's values and b the
// pixel's. Taken in the formula's own factor order these never subtract
// nearly equal values, and a difference that is a product with a factor y
// keeps it, so a coordinate near a root on an axis keeps its sign. The
// pixel's decisions are the margins plus the signed differences, against
// zero: exact up to the rounding of the difference, and a pixel whose
// decision lies within that is doubtful, to be drawn again another way.
//
// Once its difference is no longer small against its value, the pixel goes
// on in the plain double update from its point. The first steps may be
// skipped for all pixels at once by the orbit's series in the start
// difference (engine/series.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/expansion.h"
#include "engine/formula.h"
#include "engine/pixel.h"

namespace engine {

// ---- Margins --------------------------------------------------------------------

// A decision of the reference, |v| − limit at full precision, rounded to a
// double, and the sign of v (+1 for +0). A pixel's value v + dv lies inside
// the limit, |v + dv| < limit, exactly when the pixel's margin
// value + sign·dv lies strictly between −2·limit and 0.
struct Margin {
  double value, sign;
};

// Relative errors allowed for, when deciding whether a pixel's margin lies
// on the safe side of a limit: of the margin (rounded from full precision)
// and of the pixel's difference (rounded in every operation of every step).
inline constexpr double margin_rounding = 0x1p-50;
inline constexpr double difference_rounding = 0x1p-30;

// Whether the sign of the pixel's coordinate ref + d is known: the sum's
// error is below its magnitude. The sign decides the colour and carries a
// coordinate near a root on an axis through the plain updates after the
// rebase, where a product with a factor y keeps it; a difference that has
// outgrown the coordinate by the rounding's measure no longer tells it.
inline bool sign_known(double ref, double d) {
  return std::fabs(ref + d) > margin_rounding * std::fabs(ref) + difference_rounding * std::fabs(d);
}

// Whether margin + sign·d is inside, and whether that is too close to call.
struct Decision {
  bool inside, doubtful;
};

inline Decision decide(const Margin& margin, double d, double limit) {
  const double t = margin.value + margin.sign * d;
  const double error =
      margin_rounding * std::fabs(margin.value) + difference_rounding * std::fabs(d);
  return {t < 0 && t > -2 * limit,
          std::fabs(t) <= error || std::fabs(t + 2 * limit) <= error || !std::isfinite(t)};
}

// The floor margins of one update, in the order its template floors its
// divisors; what an update's floors found out.
struct FloorCursor {
  const Margin* next;
  bool doubtful = false;  // a pixel's floor decision too close to call
};

// ---- The reference's number type -----------------------------------------------

// The double nearest a four-double value, to within a unit of its last bit.
template <int n>
inline double to_double(const Expansion<double, n>& v) {
  return v.part[0] + v.part[1];
}

template <class R>
inline R magnitude_of(const R& v) {
  return v < R(0.0) ? -v : v;
}

template <class R>
inline double sign_of(const R& v) {
  return v < R(0.0) ? -1.0 : 1.0;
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

// ---- The reference orbit --------------------------------------------------------

// A formula's orbit from one start point, `limit` updates long.
struct ReferenceOrbit {
  int limit = 0;
  int floors_per_update = 0;
  // Points 0 (the start) to limit, rounded to doubles.
  std::vector<double> x, y;
  // For update k (from point k to k + 1): the convergence test's margins
  // |previous − point k+1| − 1e-10, the previous point being (256, 256) for
  // update 0 and point k after; and the margins of its floors.
  std::vector<Margin> converge_x, converge_y, floors;
  // The updates that pixels may take from this orbit: the first one whose
  // point left the double range, or one marked as a planted glitch, ends
  // them; a pixel that reaches it is doubtful.
  int trusted = 0;
  // The reference's own end: the update that converged, or limit.
  int step = 0;

  const Margin* floors_of(int k) const { return floors.data() + size_t(k * floors_per_update); }
};

// The orbit's points at full precision.
template <class R>
struct ExactPoints {
  std::vector<R> x, y;
};

// The orbit of formula F from (x0, y0) in R; its points at full precision
// into `exact`.
template <class F, class R>
ReferenceOrbit reference_orbit(const R& x0, const R& y0, int limit, ExactPoints<R>& exact) {
  ReferenceOrbit orbit;
  orbit.limit = limit;
  orbit.x.reserve(size_t(limit) + 1);
  orbit.y.reserve(size_t(limit) + 1);
  orbit.converge_x.reserve(size_t(limit));
  orbit.converge_y.reserve(size_t(limit));
  orbit.trusted = limit;
  orbit.step = limit;
  const R tolerance(convergence);
  Taped<R> x{x0, &orbit.floors}, y{y0, &orbit.floors};
  R xx(first_previous), yy(first_previous);
  for (int k = 0; k <= limit; ++k) {
    orbit.x.push_back(to_double(x.v));
    orbit.y.push_back(to_double(y.v));
    exact.x.push_back(x.v);
    exact.y.push_back(y.v);
    if (!std::isfinite(orbit.x.back()) || !std::isfinite(orbit.y.back())) {
      // The update that left the range is no guide either.
      orbit.trusted = std::max(k - 1, 0);
      break;
    }
    if (k == limit) break;
    F::update(x, y);
    const R mx = magnitude_of(xx - x.v) - tolerance, my = magnitude_of(yy - y.v) - tolerance;
    orbit.converge_x.push_back({to_double(mx), sign_of(xx - x.v)});
    orbit.converge_y.push_back({to_double(my), sign_of(yy - y.v)});
    if (orbit.step == limit && mx < R(0.0) && my < R(0.0)) orbit.step = k;
    if (k == 0) orbit.floors_per_update = int(orbit.floors.size());
    xx = x.v;
    yy = y.v;
  }
  return orbit;
}

// ---- Differences ----------------------------------------------------------------

// An intermediate of a pixel's update: the reference's value in doubles and
// the pixel's difference from it.
struct Difference {
  double ref, d;
  FloorCursor* floors;

  Difference() = default;
  Difference(double ref_, double d_, FloorCursor* floors_) : ref(ref_), d(d_), floors(floors_) {}

  double pixel() const { return ref + d; }

  friend Difference operator+(const Difference& a, const Difference& b) {
    return {a.ref + b.ref, a.d + b.d, a.floors};
  }
  friend Difference operator-(const Difference& a, const Difference& b) {
    return {a.ref - b.ref, a.d - b.d, a.floors};
  }
  friend Difference operator*(const Difference& a, const Difference& b) {
    return {a.ref * b.ref, a.d * b.pixel() + a.ref * b.d, a.floors};
  }
  friend Difference operator/(const Difference& a, const Difference& b) {
    return {a.ref / b.ref, (a.d * b.ref - a.ref * b.d) / (b.ref * b.pixel()), a.floors};
  }
  friend Difference operator*(double c, const Difference& a) {
    return {c * a.ref, c * a.d, a.floors};
  }
  friend Difference operator*(const Difference& a, double c) {
    return {a.ref * c, a.d * c, a.floors};
  }
  friend Difference operator/(double c, const Difference& b) {
    return {c / b.ref, -(c * b.d) / (b.ref * b.pixel()), b.floors};
  }

  // The divisor through the floor, decided for the pixel from the
  // reference's margin. Where the two are floored differently, the
  // difference of the floored divisors follows from the margin alone.
  friend Difference floor_denominator(const Difference& divisor) {
    const Margin margin = *divisor.floors->next++;
    const double f = denominator_floor;
    const Decision pixel = decide(margin, divisor.d, f);
    divisor.floors->doubtful |= pixel.doubtful;
    const bool reference = margin.value < 0;
    if (reference && pixel.inside) return {f, 0.0, divisor.floors};
    if (!reference && !pixel.inside) return divisor;
    if (reference) {
      // The pixel's divisor is sign·(t + f) with t its margin.
      const double t = margin.value + margin.sign * divisor.d;
      return {f, margin.sign > 0 ? t : -t - 2 * f, divisor.floors};
    }
    // The reference's divisor is sign·(margin + f), the pixel's f.
    return {divisor.ref, margin.sign > 0 ? -margin.value : margin.value + 2 * f, divisor.floors};
  }
  friend Difference floor_nonnegative(const Difference& d) { return floor_denominator(d); }
};

// ---- A pixel's iteration --------------------------------------------------------

// How a pixel's iteration ended, or where it is to be finished at full
// precision.
enum class Ending { converged, ran_out, doubtful, near_root };

struct PerturbedPixel {
  Ending ending;
  int step;       // updates made before the one that converged, or the limit;
                  // for near_root, the updates made, none converged
  double x, y;    // the last point
  // For near_root, the point: (x, y) in plain doubles, or where `on_orbit`
  // the orbit's point `step` and (dx, dy) from it.
  bool on_orbit;
  double dx, dy;
  int perturbed;  // updates made as differences
  int plain;      // updates made in plain doubles after the rebase
};

// A difference is rebased once it exceeds this share of the pixel's value.
inline constexpr double rebase_share = 1e-3;

// Near a root the updates converge faster than linearly: each point's
// distance from the root is about the square of the one before, and so is
// the residue that an update leaves of a coordinate that goes to 0 (or of
// |x| − |y|, at a root on a diagonal). Two or three updates after a move
// of 1e-3 the point lies within 1e-16 of the root, beyond a double's
// reach, and the residue's sign, which the colour may read, becomes the
// doubles' rounding. Where the colour reads one, a pixel whose move has
// fallen below root_move, by more than root_shrink in one update, with the
// residue within root_move of 0, is finished at full precision from its
// point; moves that shrink slowly (the contraction towards the floor's
// fixed point at the origin) keep every residue in doubles.
inline constexpr double root_move = 0.05;
inline constexpr double root_shrink = 0.1;

// What of the last point the colour reads beyond the doubles' reach.
enum class Residues {
  none,
  signs,       // the signs of both coordinates (the level boxes)
  bands,       // the sign of x, then, where x < 0, of y (the three-root bands)
  diagonals,   // the sign of |x| − |y| (the axis bands)
  signs_and_diagonals,
};

inline bool near_root(Residues residues, double move, double previous_move, double x,
                      double y) {
  if (residues == Residues::none || !(move < root_move && move < root_shrink * previous_move))
    return false;
  switch (residues) {
    case Residues::signs:
      return std::fmin(std::fabs(x), std::fabs(y)) < root_move;
    case Residues::bands:
      return std::fabs(x) < root_move || (x < 0 && std::fabs(y) < root_move);
    case Residues::diagonals:
      return std::fabs(std::fabs(x) - std::fabs(y)) < root_move;
    case Residues::signs_and_diagonals:
      return std::fmin(std::fabs(x), std::fabs(y)) < root_move ||
             std::fabs(std::fabs(x) - std::fabs(y)) < root_move;
    case Residues::none:
      break;
  }
  return false;
}

// The plain double iteration from point (x, y) after `step` updates, the
// last of them not converged and a move of `previous_move`, to the limit.
template <class F>
PerturbedPixel plain_from(double x, double y, int step, int limit, double previous_move,
                          Residues residues, int perturbed) {
  double xx = x, yy = y;
  const int first = step;
  while (step < limit) {
    F::update(x, y);
    if (std::fabs(xx - x) < convergence && std::fabs(yy - y) < convergence)
      return {Ending::converged, step, x, y, false, 0, 0, perturbed, step - first + 1};
    const double move = std::fmax(std::fabs(xx - x), std::fabs(yy - y));
    ++step;
    if (near_root(residues, move, previous_move, x, y))
      return {Ending::near_root, step, x, y, false, 0, 0, perturbed, step - first};
    previous_move = move;
    xx = x;
    yy = y;
  }
  return {Ending::ran_out, limit, x, y, false, 0, 0, perturbed, step - first};
}

// One update of a pixel's difference (dx, dy) from point k of the orbit,
// and the decisions it makes.
struct PerturbedUpdate {
  double dx, dy;  // the new difference
  double x, y;    // the pixel's new point, in doubles
  double move;    // the larger coordinate's move, in doubles
  bool converged, doubtful;
};

template <class F>
PerturbedUpdate perturbed_update(const ReferenceOrbit& orbit, int k, double dx, double dy) {
  // Update 0 is tested against (256, 256), the same for every pixel.
  const double previous_dx = k == 0 ? 0.0 : dx, previous_dy = k == 0 ? 0.0 : dy;
  FloorCursor floors{orbit.floors_of(k)};
  Difference x(orbit.x[size_t(k)], dx, &floors), y(orbit.y[size_t(k)], dy, &floors);
  F::update(x, y);
  const size_t next = size_t(k) + 1;
  const double px = orbit.x[next] + x.d, py = orbit.y[next] + y.d;
  const double move = std::fmax(std::fabs(orbit.x[size_t(k)] + dx - px),
                                std::fabs(orbit.y[size_t(k)] + dy - py));
  const Decision cx = decide(orbit.converge_x[size_t(k)], previous_dx - x.d, convergence);
  const Decision cy = decide(orbit.converge_y[size_t(k)], previous_dy - y.d, convergence);
  return {x.d,
          y.d,
          px,
          py,
          move,
          cx.inside && cy.inside,
          floors.doubtful || cx.doubtful || cy.doubtful || !std::isfinite(px) ||
              !std::isfinite(py)};
}

// The pixel whose point after `step` updates (none converged) differs from
// the orbit's by (dx, dy), iterated to its end or to its root's
// neighbourhood.
template <class F>
PerturbedPixel perturb(const ReferenceOrbit& orbit, int step, double dx, double dy,
                       Residues residues, double rebase = rebase_share) {
  const int first = step;
  double previous_move = INFINITY;
  auto ended = [&](Ending ending, int k, double x, double y) {
    return PerturbedPixel{ending, k, x, y, false, 0, 0, k - first, 0};
  };
  for (int k = step; k < orbit.limit; ++k) {
    if (k >= orbit.trusted) return ended(Ending::doubtful, k, 0, 0);
    const PerturbedUpdate u = perturbed_update<F>(orbit, k, dx, dy);
    const size_t next = size_t(k) + 1;
    const bool signs = sign_known(orbit.x[next], u.dx) && sign_known(orbit.y[next], u.dy);
    if (u.doubtful) return ended(Ending::doubtful, k, u.x, u.y);
    if (u.converged) {
      PerturbedPixel p = ended(signs ? Ending::converged : Ending::doubtful, k, u.x, u.y);
      ++p.perturbed;
      return p;
    }
    dx = u.dx;
    dy = u.dy;
    if (near_root(residues, u.move, previous_move, u.x, u.y))
      return {Ending::near_root, k + 1, u.x, u.y, true, dx, dy, k + 1 - first, 0};
    if (std::fmax(std::fabs(dx), std::fabs(dy)) > rebase * std::fmax(std::fabs(u.x), std::fabs(u.y))) {
      if (!signs) return ended(Ending::doubtful, k + 1, u.x, u.y);
      return plain_from<F>(u.x, u.y, k + 1, orbit.limit, u.move, residues, k + 1 - first);
    }
    previous_move = u.move;
  }
  const size_t last = size_t(orbit.limit);
  const bool signs = sign_known(orbit.x[last], dx) && sign_known(orbit.y[last], dy);
  return ended(signs ? Ending::ran_out : Ending::doubtful, orbit.limit, orbit.x[last] + dx,
               orbit.y[last] + dy);
}

// ---- A pixel at full precision --------------------------------------------------

// A pixel's end at full precision: its step and last point.
template <class R>
struct ExactPixel {
  bool converged;
  int step;
  R x, y;
};

// The pixel from its start (x, y) iterated in R, as the reference is, to
// its end.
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

// The finish of a pixel near a root at full precision: its end, or, where
// its moves shrink slowly for two updates (it was not near a root after
// all, or near the floor's fixed point, where doubles keep every residue),
// its point after `step` updates, none converged, and its last move, to go
// on in doubles.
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
// rules' comparisons made on the whole values; the step for the colour as
// for a double pixel.
template <class F, bool level_decomposition, class R>
int exact_color(int step, const R& x, const R& y) {
  const R zero(0.0);
  int color = step;
  if (F::rule == Rule::three_root_bands)
    color = step % band_width + (zero < x ? 0 : zero < y ? 45 : 90);
  else if (F::rule == Rule::axis_bands)
    color = step % band_width + (magnitude_of(x) < magnitude_of(y) ? 0 : 90);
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
