// SPDX-License-Identifier: GPL-3.0-or-later
// One pixel in the wider types against MPFR at 400 bits: the inversion in
// every quadrant and on the axes, the denominator floor and the
// convergence test on the whole wide values, the colour rules, and whole
// iterations from start points near basin boundaries, where the doubles
// already go their own way.
#include "engine/wide_pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/formulas.h"
#include "tests/mpfr_pictures.h"

namespace {

using engine::Expansion;
using engine::QuadDouble;
using reference::Big;

template <int n>
using Wide = Expansion<double, n>;

template <int n>
double relative_error(const Wide<n>& got, const Big& exact) {
  if (exact.is_zero()) return Big(got).is_zero() ? -INFINITY : INFINITY;
  return log2_magnitude((Big(got) - exact) / exact);
}

// The image's error relative to its distance from the origin.
template <int n>
double image_error(const Wide<n>& x, const Wide<n>& y, const Big& ex, const Big& ey) {
  const Big distance = sqrt(ex * ex + ey * ey);
  const Big dx = Big(x) - ex, dy = Big(y) - ey;
  const Big error = sqrt(dx * dx + dy * dy);
  return error.is_zero() ? -INFINITY : log2_magnitude(error / distance);
}

template <int n>
void check_inversion() {
  std::mt19937_64 random(17 + n);
  std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
  double worst = -INFINITY;
  for (int k = 0; k < 3000; ++k) {
    // Points of every quadrant, some far in and far out, as canonical
    // expansions of random values.
    const double scale = std::ldexp(1.0, int(random() % 60) - 30);
    const Big bx = Big(coordinate(random)) * Big(scale) + Big(coordinate(random)) * Big(1e-20);
    const Big by = Big(coordinate(random)) * Big(scale) + Big(coordinate(random)) * Big(1e-20);
    Wide<n> x = bx.expansion<n>(), y = by.expansion<n>();
    Big ex(x), ey(y);
    engine::invert(x, y);
    reference::invert(ex, ey);
    worst = std::max(worst, image_error(x, y, ex, ey));
  }
  EXPECT_LE(worst, -(53 * n - 6)) << n << " doubles";
}

TEST(WidePixel, InvertsAsTheDefinitionToTheTypesPrecision) {
  check_inversion<2>();
  check_inversion<3>();
  check_inversion<4>();
}

TEST(WidePixel, InvertsTheAxesAsTheDoublesDo) {
  // Both sides of the real axis go to (1/a, 0); both sides of the
  // imaginary axis to (cos(acos(0)) / a, 1/a), with acos(0) pi/2 rounded to
  // the type: its cosine is what that rounding leaves of pi/2.
  for (double a : {2.0, 0.5, 3e-7}) {
    for (double sign : {1.0, -1.0}) {
      QuadDouble x(sign * a), y(0.0);
      engine::invert(x, y);
      EXPECT_LE(relative_error(x, Big(1.0) / Big(a)), -205) << sign * a;
      EXPECT_EQ(y.part[0], 0.0);
      QuadDouble u(0.0), v(sign * a);
      engine::invert(u, v);
      const Big rounded_half_pi(acos(Big(0.0)).expansion<4>());
      EXPECT_LE(relative_error(u, cos(rounded_half_pi) / Big(a)), -100) << sign * a;
      EXPECT_GT(u.part[0] * (cos(rounded_half_pi).sign()), 0.0);
      EXPECT_LE(relative_error(v, Big(1.0) / Big(a)), -205);
    }
  }
  QuadDouble x(0.0), y(0.0);
  engine::invert(x, y);
  EXPECT_TRUE(std::isnan(x.part[0]) && std::isnan(y.part[0])) << "the origin has no image";
}

TEST(WidePixel, FloorsAndConvergenceOnTheWholeValues) {
  using engine::floor_denominator;
  using engine::floor_nonnegative;
  const QuadDouble floor(5e-05);
  // Just below the floor by a part that a double would not hold.
  QuadDouble below(5e-05), above(5e-05);
  below.part[1] = -1e-30;
  above.part[1] = 1e-30;
  EXPECT_EQ(floor_denominator(below), floor);
  EXPECT_EQ(floor_denominator(above), above);
  EXPECT_EQ(floor_denominator(-above), -above);
  EXPECT_EQ(floor_denominator(-below), floor) << "+5e-05 whatever the sign";
  EXPECT_EQ(floor_denominator(floor), floor) << "the test is strict";
  EXPECT_EQ(floor_nonnegative(below), floor);
  EXPECT_EQ(floor_nonnegative(QuadDouble(0.0)), floor);
  EXPECT_TRUE(std::isnan(floor_nonnegative(QuadDouble(NAN)).part[0]));
  // Points 1e-10 apart, and a hair either side of it.
  const QuadDouble one(1.0), tolerance(1e-10);
  QuadDouble hair(0.0);
  hair.part[0] = 1e-40;
  EXPECT_FALSE(engine::agree(one, one + tolerance, one, one));
  EXPECT_TRUE(engine::agree(one, one + tolerance - hair, one, one));
  EXPECT_FALSE(engine::agree(one, one, one - tolerance - hair, one));
  EXPECT_TRUE(engine::agree(one, one, one - tolerance + hair, one));
}

TEST(WidePixel, ColourRulesOnTheWholeValues) {
  using engine::Standard;
  const QuadDouble zero(0.0), one(1.0);
  QuadDouble tiny(0.0), minus_tiny(0.0);
  tiny.part[0] = 1e-300;
  minus_tiny.part[0] = -1e-300;
  // The three-root bands and the axis bands, by signs and magnitudes that
  // only the lower parts tell.
  QuadDouble just_above = one, just_below = one;
  just_above.part[2] = 1e-40;
  just_below.part[2] = -1e-40;
  EXPECT_EQ((engine::formula_color<Standard<3>, false>(7, one, tiny)), 7);
  EXPECT_EQ((engine::formula_color<Standard<3>, false>(7, zero, tiny)), 52);
  EXPECT_EQ((engine::formula_color<Standard<3>, false>(7, zero, zero)), 97);
  EXPECT_EQ((engine::formula_color<Standard<4>, false>(50, one, just_above)), 5);
  EXPECT_EQ((engine::formula_color<Standard<4>, false>(50, one, just_below)), 95);
  EXPECT_EQ((engine::formula_color<Standard<4>, false>(50, one, -one)), 95) << "a tie is +90";
  // Level boxes: the quotient by 6.28318 against 0.5, the signs of tiny
  // residues, none on an axis.
  EXPECT_EQ((engine::formula_color<Standard<3>, true>(7, one, tiny)), 142);
  EXPECT_EQ((engine::formula_color<Standard<3>, true>(7, one, minus_tiny)), 42);
  EXPECT_EQ((engine::formula_color<Standard<3>, true>(7, one, zero)), 7);
  const QuadDouble well_in(3.1), past(6.28318 * 0.5);
  QuadDouble inside = past;
  inside.part[1] = -1e-60;
  EXPECT_EQ((engine::formula_color<Standard<5>, true>(3, well_in, well_in)), 3 + 48);
  EXPECT_EQ((engine::formula_color<Standard<5>, true>(3, past, well_in)), 3);
  EXPECT_EQ((engine::formula_color<Standard<5>, true>(3, inside, -well_in)), 3 + 51);
}

// Start points with digits far below a double's, iterated in four doubles
// and in MPFR: the same steps and colours.
template <class F>
void check_iterations(char letter) {
  const reference::Formula formula = reference::formula_of(letter);
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> coordinate(-1.5, 1.5);
  int wide_differ = 0;
  for (int k = 0; k < 60; ++k) {
    // A point within 1e-40 of a random point, whose pixel takes its time.
    const Big bx = Big(coordinate(random)) + Big(coordinate(random)) * Big(1e-40);
    const Big by = Big(coordinate(random)) + Big(coordinate(random)) * Big(1e-40);
    const engine::WidePixel<4> wide = engine::iterate<F>(bx.expansion<4>(), by.expansion<4>());
    const reference::Outcome exact = reference::iterate(formula, bx, by);
    wide_differ +=
        wide.step != exact.step || engine::formula_color<F, true>(wide.step, wide.x, wide.y) !=
                                       reference::color(formula, true, exact);
  }
  EXPECT_EQ(wide_differ, 0) << letter;
}

TEST(WidePixel, IteratesAsMpfrDoes) {
  check_iterations<engine::Standard<3>>('a');
  check_iterations<engine::FirstVariation<5>>('j');
  check_iterations<engine::SecondVariation<4>>('p');
  check_iterations<engine::Bonus<6>>('w');
}

}  // namespace
