// SPDX-License-Identifier: GPL-3.0-or-later
// One pixel in a number type wider than a double: the same iteration, the
// same denominator floor, convergence test and colour rules as on doubles,
// each made on the whole wide values, and the inversion mapping at the
// wider precision.
//
// The floor compares |d| with 5e-05, the test |previous - current| with
// 1e-10 and the level boxes |v / 6.28318| with 0 and 0.5, all strictly and
// exactly; the constants are the doubles they are on doubles, carried
// exactly.
#pragma once

#include <type_traits>

#include "engine/formula.h"
#include "engine/pixel.h"
#include "engine/wide.h"

namespace engine {

template <class D, int n>
inline Expansion<D, n> floor_denominator(const Expansion<D, n>& d) {
  const Expansion<D, n> floor(engine::denominator_floor);
  return select(less_than(absolute(d), floor), floor, d);
}

// For a divisor that cannot be negative: the floor where it is below it,
// the divisor itself where it is a NaN.
template <class D, int n>
inline Expansion<D, n> floor_nonnegative(const Expansion<D, n>& d) {
  const Expansion<D, n> floor(engine::denominator_floor);
  return select(less_than(d, floor), floor, d);
}

// |a - b| < 1e-10 on the whole values. The difference of the first parts
// decides it unless it lies within what the other parts can add, at most
// 2^-50 of the larger first part: almost never, and then the whole
// difference is taken (on the lanes, for every lane of a vector where any
// lane needs it), so that the answer is the whole test's.
template <class D, int n>
inline auto closer_than_tolerance(const Expansion<D, n>& a, const Expansion<D, n>& b) {
  const D tolerance(engine::convergence);
  const D first = absolute(a.part[0] - b.part[0]);
  const D reach = D(0x1p-50) * maximum(absolute(a.part[0]), absolute(b.part[0]));
  const auto surely = less_than(first + reach, tolerance);
  const auto maybe = less_than(first - reach, tolerance);
  if (!any_set(but_not(maybe, surely))) return surely;
  return less_than(absolute(a - b), Expansion<D, n>(engine::convergence));
}

// Both coordinates within the tolerance of the previous point's: the test
// that ends a pixel's iteration.
template <class D, int n>
inline auto agree(const Expansion<D, n>& xx, const Expansion<D, n>& x, const Expansion<D, n>& yy,
                  const Expansion<D, n>& y) {
  return both(closer_than_tolerance(xx, x), closer_than_tolerance(yy, y));
}

template <int n>
struct WidePixel {
  int step;
  Expansion<double, n> x, y;
};

// The iteration of n doubles: (x, y) taken to the pixel's last point, and
// the step that colours it.
template <class F, class Number>
int iterate_in_place(Number& x, Number& y, int limit) {
  Number xx(engine::first_previous), yy(engine::first_previous);
  int step = 0;
  while (step < limit) {
    F::update(x, y);
    if (agree(xx, x, yy, y)) break;
    xx = x;
    yy = y;
    ++step;
  }
  return colored_step(step, limit);
}

template <class F, int n>
WidePixel<n> iterate(Expansion<double, n> x, Expansion<double, n> y, int limit = step_limit) {
  const int step = iterate_in_place<F>(x, y, limit);
  return {step, x, y};
}

// ---- Colour -------------------------------------------------------------------------
// The same for n doubles.

// A number type wider than a double, one value at a time.
template <class Wide>
concept WideNumber = !std::is_arithmetic_v<Wide>;

template <int n>
bool positive(const Expansion<double, n>& v) {
  return less_than(Expansion<double, n>(0.0), v);
}

template <WideNumber Wide>
int base_color(engine::Rule rule, int step, const Wide& x, const Wide& y) {
  switch (rule) {
    case engine::Rule::three_root_bands:
      return step % engine::band_width + (positive(x) ? 0 : positive(y) ? 45 : 90);
    case engine::Rule::axis_bands:
      return step % engine::band_width + (absolute(x) < absolute(y) ? 0 : 90);
    case engine::Rule::plain_count:
      break;
  }
  return step;
}

// The level offset of the box the point lies in. A coordinate v is in its
// box when 0 < v / 6.28318 < 0.5, which on the exact values is
// 0 < v < 0.5 · 6.28318, a double exactly: so compared, the quotient is
// exact, as a division of wide values would not be, and a point at half
// the turn is in no box, as on doubles.
template <WideNumber Wide>
int box_offset(int order, const Wide& x, const Wide& y) {
  const Wide half_turn(0.5 * engine::level_turn);
  auto in_box = [&](const Wide& v) {
    const Wide magnitude = absolute(v);
    return magnitude < half_turn && positive(magnitude);
  };
  if (!in_box(x) || !in_box(y)) return 0;
  return engine::levels(order)[2 * negative(x) + negative(y)];
}

template <class F, bool level_decomposition, WideNumber Wide>
int formula_color(int step, const Wide& x, const Wide& y) {
  const int base = base_color(F::rule, step, x, y);
  return level_decomposition ? base + box_offset(F::order, x, y) : base;
}

// The first part of an expansion: the double nearest to it.
template <int n>
double nearest_double(const Expansion<double, n>& v) {
  return v.part[0];
}

// The colour value of a wide pixel by a picture's rule: its own, which
// hears the doubles nearest the last point, where there is one, else the
// formula's.
template <class F, WideNumber Wide>
int wide_color(int (*own_colors)(int step, double x, double y), bool level_decomposition,
               int step, const Wide& x, const Wide& y) {
  if (own_colors != nullptr) return own_colors(step, nearest_double(x), nearest_double(y));
  return level_decomposition ? formula_color<F, true>(step, x, y)
                             : formula_color<F, false>(step, x, y);
}

// ---- The inversion -----------------------------------------------------------------

// The doubles' inversion takes theta = acos(|x| / |z|), corrects its
// quadrant with the half turn C = 3.14159265358 (theta' = theta, C - theta,
// C + theta or 2C - theta) and makes the image (cos theta', sin theta') /
// |z|. Since cos theta = |x| / |z| and sin theta = |y| / |z|, the angle sums
// give that image exactly as
//   x' = (cos phi |x| - s sin phi |y|) / |z|^2,
//   y' = (sin phi |x| + s cos phi |y|) / |z|^2,
// for theta' = phi + s theta: wide arithmetic with the constants cos C,
// sin C, cos 2C and sin 2C, without the loss that acos of a quotient near 1
// would bring. On the imaginary axis theta is acos(0), pi/2 to the wide
// type's precision, whose cosine is what that rounding leaves of pi/2.
template <class Wide>
struct InversionTerms {
  Wide cos_c, sin_c, cos_2c, sin_2c, cos_of_half_pi;
};

template <WideNumber Wide>
void invert(Wide& x, Wide& y, const InversionTerms<Wide>& k) {
  const Wide xx = x, yy = y;
  const Wide ax = absolute(xx), ay = absolute(yy);
  const Wide square = xx * xx + yy * yy;
  const bool xx_positive = positive(xx), xx_negative = negative(xx);
  const bool yy_positive = positive(yy), yy_negative = negative(yy);
  // phi and s of theta' = phi + s theta; theta itself on the axes.
  Wide cos_phi(1.0), sin_phi(0.0);
  bool turned = false;  // s = -1
  if (xx_negative && yy_positive) {
    cos_phi = k.cos_c;
    sin_phi = k.sin_c;
    turned = true;
  } else if (xx_negative && yy_negative) {
    cos_phi = k.cos_c;
    sin_phi = k.sin_c;
  } else if (xx_positive && yy_positive) {
    cos_phi = k.cos_2c;
    sin_phi = k.sin_2c;
    turned = true;
  }
  if (!xx_positive && !xx_negative && (yy_positive || yy_negative)) {
    // On the imaginary axis: (cos(acos(0)), 1) / |y|.
    x = k.cos_of_half_pi / ay;
    y = Wide(1.0) / ay;
    return;
  }
  const Wide along = turned ? -(sin_phi * ay) : sin_phi * ay;
  const Wide across = turned ? -(cos_phi * ay) : cos_phi * ay;
  x = (cos_phi * ax - along) / square;
  y = (sin_phi * ax + across) / square;
}

// The constants in n doubles: four parts each, canonical, from MPFR at
// 2000 bits.
struct InversionConstants {
  double cos_c[4], sin_c[4], cos_2c[4], sin_2c[4];
  double half_pi[8];  // pi/2 in eight parts
};

inline constexpr InversionConstants inversion_constants = {
    {-0x1p+0, 0x1.cfc6492750c0fp-75, -0x1.30ee7e9e1e9b1p-129, -0x1.ce3758701d25p-184},
    {0x1.58911a6263314p-37, 0x1.701b7d198c473p-91, 0x1.5a1cc384c7d0cp-146, 0x1.953e3b24e2dfdp-200},
    {0x1p+0, -0x1.cfc6492750c0fp-73, 0x1.30ee8bbed9f3ep-127, -0x1.a5122460508p-181},
    {-0x1.58911a6263314p-36, -0x1.701b6997c1bbfp-90, 0x1.3926e563359b2p-145,
     -0x1.7a90ceb3a3c46p-200},
    {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110, 0x1.4cf98e804177dp-164,
     0x1.31d89cd9128a5p-218, 0x1.0f31c6809bbdfp-276, 0x1.519b3cd3a431bp-331,
     0x1.8158536f92f8ap-386},
};

// The expansion of parts[0] to parts[n - 1].
template <int n>
Expansion<double, n> from_parts(const double* parts) {
  Expansion<double, n> r;
  for (int k = 0; k < n; ++k) r.part[k] = parts[k];
  return r;
}

// cos(acos(0)) in n parts, pi/2 less its first n parts, among the rest.
template <int n>
InversionTerms<Expansion<double, n>> inversion_terms() {
  const InversionConstants& k = inversion_constants;
  return {from_parts<n>(k.cos_c), from_parts<n>(k.sin_c), from_parts<n>(k.cos_2c),
          from_parts<n>(k.sin_2c), from_parts<n>(k.half_pi + n)};
}

template <int n>
void invert(Expansion<double, n>& x, Expansion<double, n>& y) {
  invert(x, y, inversion_terms<n>());
}

}  // namespace engine
