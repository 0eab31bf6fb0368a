// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels by perturbation: one reference orbit computed once at full
// precision, every other pixel carried as its small difference from it in
// doubles.
//
// The reference is a BigFloat at the precision of the window
// (engine/reference.h). Its orbit
// keeps every point up to the step limit, rounded to doubles, and, at full
// precision, the margins of every decision a pixel's iteration makes: per
// update, how far each of its divisors lies from the denominator floor,
// and how far each coordinate's move lies from the tolerance of the
// convergence test.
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
// Once its difference is no longer small against its value, the pixel is
// rebased: it goes on in the plain double update from its point. Near a
// root whose residue the colour reads, it is finished in a wider type.
//
// Everything a pixel's iteration does is written once for a number type V
// that is a double, a vector of doubles (one pixel a lane, all lanes at the
// same update of the orbit) or a ScaledDouble (differences below the
// doubles' range), with masks for its decisions as the formulas' lanes have
// them (engine/lanes.h): so one pixel at a time and every lane unit end
// each pixel alike, bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/expansion.h"
#include "engine/formula.h"

namespace engine {

// ---- Masks ----------------------------------------------------------------------

inline bool either(bool a, bool b) { return a || b; }

template <class V>
using MaskOf = decltype(less_than(V(0.0), V(0.0)));

template <class V>
inline MaskOf<V> every_lane() {
  return less_than(V(0.0), V(1.0));
}
template <class V>
inline MaskOf<V> no_lane() {
  return less_than(V(1.0), V(0.0));
}
template <class V>
inline MaskOf<V> negation(const MaskOf<V>& m) {
  return but_not(every_lane<V>(), m);
}
// a where a > b, else b (b where either is a NaN), the same on every unit.
template <class V>
inline V larger(const V& a, const V& b) {
  return select(less_than(b, a), a, b);
}
template <class V>
inline MaskOf<V> finite(const V& v) {
  return less_than(absolute(v), V(INFINITY));
}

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
// and of the pixel's difference (rounded in every operation of every step);
// and what a double cannot tell apart at all, the subnormals' rounding.
inline constexpr double margin_rounding = 0x1p-50;
inline constexpr double difference_rounding = 0x1p-30;
inline constexpr double least_rounding = 0x1p-1060;

template <class V>
inline V rounding_of(const V& reference, const V& d) {
  return V(margin_rounding) * absolute(reference) + V(difference_rounding) * absolute(d) +
         V(least_rounding);
}

// Whether the sign of the pixel's coordinate ref + d is known: the sum's
// error is below its magnitude. The sign decides the colour and carries a
// coordinate near a root on an axis through the plain updates after the
// rebase, where a product with a factor y keeps it; a difference that has
// outgrown the coordinate by the rounding's measure no longer tells it.
template <class V>
inline MaskOf<V> sign_known(const V& ref, const V& d) {
  return less_than(rounding_of(ref, d), absolute(ref + d));
}

// Whether margin + sign·d is inside, and whether that is too close to call.
template <class V>
struct Decision {
  MaskOf<V> inside, doubtful;
};

template <class V>
inline Decision<V> decide(const V& margin, const V& sign, const V& d, double limit) {
  const V t = margin + sign * d;
  const V error = rounding_of(margin, d);
  const V twice(2 * limit);
  const MaskOf<V> clear =
      both(less_than(error, absolute(t)), less_than(error, absolute(t + twice)));
  return {both(less_than(t, V(0.0)), less_than(V(-2 * limit), t)), negation<V>(clear)};
}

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
  // point left the double range, or has a coordinate below it (whose sign
  // a rounded point would lose), or one marked as a planted glitch, ends
  // them; a pixel that reaches it is doubtful.
  int trusted = 0;
  // The reference's own end: the update that converged, or limit.
  int step = 0;

  const Margin* floors_of(int k) const { return floors.data() + size_t(k * floors_per_update); }
};

// ---- Differences ----------------------------------------------------------------

// The floor margins of one update, in the order its template floors its
// divisors, and what the pixels' floors found out.
template <class V>
struct Floors {
  const Margin* next;
  MaskOf<V> doubtful;  // a pixel's floor decision too close to call
};

// An intermediate of a pixel's update: the reference's value in doubles and
// the pixel's difference from it.
template <class V>
struct Difference {
  V ref, d;
  Floors<V>* floors;

  V pixel() const { return ref + d; }
};

// The exact rules, as templates of their own rather than friends of the
// class: GCC compiles a friend defined in a class template without the
// target region it was written in, and the lanes' vectors then reach it
// under another calling convention.
template <class V>
inline Difference<V> operator+(const Difference<V>& a, const Difference<V>& b) {
  return {a.ref + b.ref, a.d + b.d, a.floors};
}
template <class V>
inline Difference<V> operator-(const Difference<V>& a, const Difference<V>& b) {
  return {a.ref - b.ref, a.d - b.d, a.floors};
}
template <class V>
inline Difference<V> operator*(const Difference<V>& a, const Difference<V>& b) {
  return {a.ref * b.ref, a.d * b.pixel() + a.ref * b.d, a.floors};
}
template <class V>
inline Difference<V> operator/(const Difference<V>& a, const Difference<V>& b) {
  return {a.ref / b.ref, (a.d * b.ref - a.ref * b.d) / (b.ref * b.pixel()), a.floors};
}
template <class V>
inline Difference<V> operator*(double c, const Difference<V>& a) {
  return {V(c) * a.ref, V(c) * a.d, a.floors};
}
template <class V>
inline Difference<V> operator*(const Difference<V>& a, double c) {
  return {a.ref * V(c), a.d * V(c), a.floors};
}
template <class V>
inline Difference<V> operator/(double c, const Difference<V>& b) {
  return {V(c) / b.ref, V(-c) * b.d / (b.ref * b.pixel()), b.floors};
}

// The divisor through the floor, decided for the pixel from the
// reference's margin. Where the two are floored differently, the
// difference of the floored divisors follows from the margin alone: for
// a reference floored and a pixel not, the pixel's divisor is
// sign·(t + f), t its margin; for the other way round the reference's
// divisor is sign·(margin + f) and the pixel's f.
template <class V>
inline Difference<V> floor_denominator(const Difference<V>& divisor) {
  const Margin& margin = *divisor.floors->next++;
  const V m(margin.value), s(margin.sign), f(denominator_floor), zero(0.0);
  const Decision<V> pixel = decide(m, s, divisor.d, denominator_floor);
  divisor.floors->doubtful = either(divisor.floors->doubtful, pixel.doubtful);
  const V t = m + s * divisor.d;
  const MaskOf<V> reference = less_than(m, zero);
  const V from_floor = select(pixel.inside, zero, s * t + (s - V(1.0)) * f);
  const V onto_floor = select(pixel.inside, (V(1.0) - s) * f - s * m, divisor.d);
  return {select(reference, f, divisor.ref), select(reference, from_floor, onto_floor),
          divisor.floors};
}
template <class V>
inline Difference<V> floor_nonnegative(const Difference<V>& d) {
  return floor_denominator(d);
}

// One update of pixels' differences (dx, dy) from point k of the orbit,
// and the decisions it makes.
template <class V>
struct PerturbedUpdate {
  V dx, dy;  // the new difference
  V x, y;    // the pixels' new points, in doubles
  V move;    // the larger coordinate's move, in doubles
  MaskOf<V> converged, doubtful;
};

template <class F, class V>
inline PerturbedUpdate<V> perturbed_update(const ReferenceOrbit& orbit, int k, const V& dx,
                                           const V& dy) {
  // Update 0 is tested against (256, 256), the same for every pixel.
  const V zero(0.0);
  const V previous_dx = k == 0 ? zero : dx, previous_dy = k == 0 ? zero : dy;
  Floors<V> floors{orbit.floors_of(k), no_lane<V>()};
  const V rx(orbit.x[size_t(k)]), ry(orbit.y[size_t(k)]);
  Difference<V> x{rx, dx, &floors}, y{ry, dy, &floors};
  F::update(x, y);
  const size_t next = size_t(k) + 1;
  const V px = V(orbit.x[next]) + x.d, py = V(orbit.y[next]) + y.d;
  const V move = larger(absolute(rx + dx - px), absolute(ry + dy - py));
  const Margin& mx = orbit.converge_x[size_t(k)];
  const Margin& my = orbit.converge_y[size_t(k)];
  const Decision<V> cx = decide(V(mx.value), V(mx.sign), previous_dx - x.d, convergence);
  const Decision<V> cy = decide(V(my.value), V(my.sign), previous_dy - y.d, convergence);
  const MaskOf<V> doubtful = either(either(floors.doubtful, either(cx.doubtful, cy.doubtful)),
                                    negation<V>(both(finite(px), finite(py))));
  return {x.d, y.d, px, py, move, both(cx.inside, cy.inside), doubtful};
}

// ---- Near a root ----------------------------------------------------------------

// Near a root the updates may converge faster than linearly: each point's
// distance from the root about the square of the one before, and so the
// residue that an update leaves of a coordinate that goes to 0 (or of
// |x| − |y|, at a root on a diagonal). Two or three updates after a move
// of 1e-3 the point lies within 1e-16 of the root, beyond a double's
// reach, and the residue's sign, which the colour may read, becomes the
// doubles' rounding. Where the colour reads one, a pixel whose move has
// fallen below root_move, by more than root_shrink in one update, with the
// residue within root_move of 0, is finished in a wider type from its
// point; moves that shrink slowly (the contraction towards the floor's
// fixed point at the origin) keep every residue in doubles.
inline constexpr double root_move = 0.05;
inline constexpr double root_shrink = 0.1;

// What of the last point the colour reads beyond the doubles' reach.
enum class Residues {
  none,
  signs,      // the signs of both coordinates (the level boxes)
  bands,      // the sign of x, then, where x < 0, of y (the three-root bands)
  diagonals,  // the sign of |x| − |y| (the axis bands)
  signs_and_diagonals,
};

template <class V>
inline MaskOf<V> near_root(Residues residues, const V& move, const V& previous_move, const V& x,
                           const V& y) {
  const V near(root_move);
  const MaskOf<V> shrinking =
      both(less_than(move, near), less_than(move, V(root_shrink) * previous_move));
  const V ax = absolute(x), ay = absolute(y);
  const MaskOf<V> on_axis = either(less_than(ax, near), less_than(ay, near));
  const MaskOf<V> on_diagonal = less_than(absolute(ax - ay), near);
  switch (residues) {
    case Residues::none:
      break;
    case Residues::signs:
      return both(shrinking, on_axis);
    case Residues::bands:
      return both(shrinking,
                  either(less_than(ax, near), both(less_than(x, V(0.0)), less_than(ay, near))));
    case Residues::diagonals:
      return both(shrinking, on_diagonal);
    case Residues::signs_and_diagonals:
      return both(shrinking, either(on_axis, on_diagonal));
  }
  return no_lane<V>();
}

// ---- A pixel's iteration --------------------------------------------------------

// How a pixel's iteration ended, or where it goes on; held in lanes as the
// doubles of these numbers.
enum class Ending { converged, ran_out, doubtful, near_root, rebased };

// A difference is rebased once it exceeds this share of the pixel's value.
inline constexpr double rebase_share = 1e-3;

// The state of pixels perturbed from one orbit, all at the same update:
// while a lane runs, its difference and last move; once it has ended, what
// it ended with.
template <class V>
struct PerturbedLanes {
  V dx, dy;           // the difference; for near_root, at `step`
  V previous_move;    // the last update's move
  MaskOf<V> running;  // not yet ended
  V ending;           // an Ending
  V step;             // updates made before the one that converged, the
                      // limit, or for near_root and rebased, the updates made
  V x, y;             // the last point
  V move;             // for rebased, the last update's move
};

template <class V>
inline PerturbedLanes<V> start_lanes(const V& dx, const V& dy, const MaskOf<V>& running) {
  const V zero(0.0);
  return {dx, dy, V(INFINITY), running, V(double(Ending::doubtful)), zero, zero, zero, zero};
}

// The lanes in `ended` end with `ending` after `step` updates at point
// (x, y).
template <class V>
inline void end_lanes(PerturbedLanes<V>& s, const MaskOf<V>& ended, Ending ending, double step,
                      const V& x, const V& y) {
  s.ending = select(ended, V(double(ending)), s.ending);
  s.step = select(ended, V(step), s.step);
  s.x = select(ended, x, s.x);
  s.y = select(ended, y, s.y);
  s.running = but_not(s.running, ended);
}

// Update k of every running lane.
template <class F, class V>
inline void perturb_lanes(const ReferenceOrbit& orbit, int k, Residues residues, double rebase,
                          PerturbedLanes<V>& s) {
  const PerturbedUpdate<V> u = perturbed_update<F>(orbit, k, s.dx, s.dy);
  const size_t next = size_t(k) + 1;
  const MaskOf<V> signs =
      both(sign_known(V(orbit.x[next]), u.dx), sign_known(V(orbit.y[next]), u.dy));
  const MaskOf<V> running = s.running;
  const MaskOf<V> doubtful = both(running, u.doubtful);
  const MaskOf<V> converged = but_not(both(running, u.converged), doubtful);
  const MaskOf<V> going = but_not(but_not(running, doubtful), converged);
  const MaskOf<V> near = both(going, near_root(residues, u.move, s.previous_move, u.x, u.y));
  const V reach = larger(absolute(u.dx), absolute(u.dy));
  const MaskOf<V> rebased = but_not(
      both(going, less_than(V(rebase) * larger(absolute(u.x), absolute(u.y)), reach)), near);
  const MaskOf<V> going_on = but_not(but_not(going, near), rebased);
  s.dx = select(going, u.dx, s.dx);
  s.dy = select(going, u.dy, s.dy);
  s.move = select(rebased, u.move, s.move);
  s.previous_move = select(going_on, u.move, s.previous_move);
  const double after = double(k) + 1;
  end_lanes(s, either(doubtful, but_not(either(converged, rebased), signs)), Ending::doubtful,
            double(k), u.x, u.y);
  end_lanes(s, both(converged, signs), Ending::converged, double(k), u.x, u.y);
  end_lanes(s, near, Ending::near_root, after, u.x, u.y);
  end_lanes(s, both(rebased, signs), Ending::rebased, after, u.x, u.y);
}

// The lanes still running at the orbit's last trusted update or its limit.
template <class V>
inline void end_perturbation(const ReferenceOrbit& orbit, int k, PerturbedLanes<V>& s) {
  if (k < orbit.limit) {
    end_lanes(s, s.running, Ending::doubtful, double(k), s.x, s.y);
    return;
  }
  const V rx(orbit.x[size_t(k)]), ry(orbit.y[size_t(k)]);
  const MaskOf<V> signs = both(sign_known(rx, s.dx), sign_known(ry, s.dy));
  const V x = rx + s.dx, y = ry + s.dy;
  end_lanes(s, but_not(s.running, signs), Ending::doubtful, double(k), x, y);
  end_lanes(s, s.running, Ending::ran_out, double(k), x, y);
}

// The lanes of `s` perturbed from update k to their ends.
template <class F, class V>
inline void perturb_to_end(const ReferenceOrbit& orbit, int k, Residues residues, double rebase,
                           PerturbedLanes<V>& s) {
  for (; any_set(s.running) && k < orbit.limit && k < orbit.trusted; ++k)
    perturb_lanes<F>(orbit, k, residues, rebase, s);
  if (any_set(s.running)) end_perturbation(orbit, k, s);
}

// Pixels going on in the plain double update after the rebase (or after a
// finish in a wider type), each from its own step.
template <class V>
struct PlainLanes {
  V x, y;             // the current point
  V xx, yy;           // the previous point
  V step;             // updates made
  V previous_move;    // the last update's move
  MaskOf<V> running;  // not yet ended
  V ending;           // converged, ran_out or near_root
};

template <class V>
inline PlainLanes<V> plain_lanes(const V& x, const V& y, const V& step, const V& move,
                                 const MaskOf<V>& running) {
  return {x, y, x, y, step, move, running, V(double(Ending::ran_out))};
}

// One plain update of every running lane, to the limit.
template <class F, class V>
inline void continue_lanes(Residues residues, double limit, PlainLanes<V>& s) {
  V nx = s.x, ny = s.y;
  F::update(nx, ny);
  const V tolerance(convergence);
  const V ax = absolute(s.xx - nx), ay = absolute(s.yy - ny);
  const MaskOf<V> running = s.running;
  const MaskOf<V> converged =
      both(running, both(less_than(ax, tolerance), less_than(ay, tolerance)));
  const MaskOf<V> going = but_not(running, converged);
  const V move = larger(ax, ay);
  const V step = s.step + V(1.0);
  const MaskOf<V> near = both(going, near_root(residues, move, s.previous_move, nx, ny));
  const MaskOf<V> ran_out = but_not(both(going, negation<V>(less_than(step, V(limit)))), near);
  s.x = select(running, nx, s.x);
  s.y = select(running, ny, s.y);
  s.xx = select(going, nx, s.xx);
  s.yy = select(going, ny, s.yy);
  s.step = select(going, step, s.step);
  s.previous_move = select(going, move, s.previous_move);
  s.ending = select(converged, V(double(Ending::converged)),
                    select(near, V(double(Ending::near_root)), s.ending));
  s.running = but_not(but_not(going, near), ran_out);
}

template <class F, class V>
inline void continue_to_end(Residues residues, int limit, PlainLanes<V>& s) {
  s.running = both(s.running, less_than(s.step, V(double(limit))));
  while (any_set(s.running)) continue_lanes<F>(residues, double(limit), s);
}

}  // namespace engine
