// SPDX-License-Identifier: GPL-3.0-or-later
// The 24 formulas: each update against its written form bit for bit, the
// worked examples, the denominator floor, the colour rules with their level
// offsets, and the inversion mapping.
#include "engine/formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/catalogue.h"
#include "engine/inversion.h"
#include "engine/picture.h"
#include "engine/pixel.h"
#include "formula_by_choice.h"

namespace {

using engine::Pixel;
using engine::Scheme;

// ---- The updates exactly as written -------------------------------------------
// Each formula's update typed out as one expression per value, products and
// sums from the left, as a C compiler evaluates them. Formula number k is
// literal<k>.

// clang-format off
template <int choice>
void literal(double& x, double& y);

// Newton's step for z^3 = 1, (2/3)z + 1/(3z^2), split into its real and imaginary parts. 1/z^2 is
// the conjugate of z^2 over |z|^4, hence the denominator 3 * sqsum * sqsum and the minus before
// 2xy. From (0, 1) the denominator is 3, so x becomes -1/3 and y becomes 0.66666667.
template <> void literal<1>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * 3.0;
  // Near the origin the division is by 5e-05 instead. Here that happens once 3 * |z|^4 falls below
  // the floor, at a distance of about 0.064; higher powers of sqsum widen that disc.
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.66666667 * y - (2.0 * x * y) / denom;
  x = (x * x - y * y) / denom + 0.66666667 * x;
  // The new y waits in ytemp because the line for x still reads the old y, and ytemp is worked out
  // first because it reads the old x. Storing either one early would mix two generations of the
  // point.
  y = ytemp;
}

// The same step for z^4 = 1: the numerators are the real and imaginary parts of z^3, x^3 - 3xy^2
// and 3x^2y - y^3, over 4|z|^6.
template <> void literal<2>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * 4.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  // 0.75 is exact in binary, so the float literal widens to the same double as 0.75 and loses
  // nothing. The same holds for 0.875f further down, but it would not hold for 0.8.
  double ytemp = 0.75f * y - (3.0 * x * x * y - y * y * y) / denom;
  x = (x * x * x - 3.0 * x * y * y) / denom + 0.75f * x;
  y = ytemp;
}

// Order 5 takes the parts of z^4 with their alternating signs (1, -6, 1 and 4, -4). Flipping those
// minus signs to plus gives the sums of literal<17>.
template <> void literal<3>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * 5.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.8 * y - (4.0 * x * x * x * y - 4.0 * x * y * y * y) / denom;
  x = (x * x * x * x - 6.0 * x * x * y * y + y * y * y * y) / denom + 0.8 * x;
  y = ytemp;
}

// Order 6, with the binomial coefficients 1, 10, 5 and 5, 10, 1 of the fifth power. The factor
// 0.833333 has six digits where literal<11> has 0.8333333, so the two cannot share a constant
// without changing bits.
template <> void literal<4>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * 6.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.833333 * y - (5.0 * x * x * x * x * y - 10.0 * x * x * y * y * y +
                                 y * y * y * y * y) / denom;
  x = (x * x * x * x * x - 10.0 * x * x * x * y * y + 5.0 * x * y * y * y * y) / denom +
      0.833333 * x;
  y = ytemp;
}

// Order 7, from the sixth power of z. At the root (1, 0) the update gives 1/7 + 0.85714285, about
// 7e-9 short of 1, so the shortened coefficient moves the attracting point slightly off the true
// root.
template <> void literal<5>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * 7.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.85714285 * y - (6.0 * x * x * x * x * x * y - 20.0 * x * x * x * y * y * y +
                                   6.0 * x * y * y * y * y * y) / denom;
  x = (x * x * x * x * x * x - 15.0 * x * x * x * x * y * y + 15.0 * x * x * y * y * y * y -
       y * y * y * y * y * y) / denom + 0.85714285 * x;
  y = ytemp;
}

// Order 8, from the seventh power. Here the factor is exact: at (1, 0) the update gives 1/8 +
// 0.875 = 1, so the root maps onto itself.
template <> void literal<6>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * 8.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.875f * y - (7.0 * x * x * x * x * x * x * y - 35.0 * x * x * x * x * y * y * y +
                               21.0 * x * x * y * y * y * y * y - y * y * y * y * y * y * y) / denom;
  x = (x * x * x * x * x * x * x - 21.0 * x * x * x * x * x * y * y +
       35.0 * x * x * x * y * y * y * y - 7.0 * x * y * y * y * y * y * y) / denom + 0.875f * x;
  y = ytemp;
}

template <> void literal<7>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * 9.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  // The imaginary part of z^8 has the coefficients 8, 56, 56, 8; the common 8 is multiplied in
  // after the sum, which leaves 1, 7, 7, 1 inside.
  double ytemp = 0.88888888 * y - ((x * x * x * x * x * x * x * y - 7.0 * x * x * x * x * x * y * y * y +
                                    7.0 * x * x * x * y * y * y * y * y - x * y * y * y * y * y * y * y) *
                                   8.0) / denom;
  x = (x * x * x * x * x * x * x * x - 28.0 * x * x * x * x * x * x * y * y +
       70.0 * x * x * x * x * y * y * y * y - 28.0 * x * x * y * y * y * y * y * y +
       y * y * y * y * y * y * y * y) / denom + 0.88888888 * x;
  y = ytemp;
}

// From here to literal<14> the coordinates have a denominator each, and each one is floored on its
// own. They are the parts of z^2 with every sign made plus, times the order 3. From (1, 1) both
// denominators are 6, so both coordinates become 0.666667 + 1/6.
template <> void literal<8>(double& x, double& y) {
  double xdenom = (x * x + y * y) * 3.0;
  if (std::fabs(xdenom) < 5e-05) xdenom = 5e-05;
  double ydenom = 6.0 * x * y;
  if (std::fabs(ydenom) < 5e-05) ydenom = 5e-05;
  // Both denominators are already fixed at this point and the line for x does not read y, so y can
  // be overwritten at once without a ytemp.
  y = 0.666667 * y + 1 / ydenom;
  x = 0.666667 * x + 1 / xdenom;
}

// Order 4 with the all-plus parts of z^3. From (1, 1) both denominators are (1 + 3) * 4 = 16.
// Every term of xdenom holds x and every term of ydenom holds y, so on either axis one of the two
// is floored.
template <> void literal<9>(double& x, double& y) {
  double xdenom = (x * x * x + 3.0 * x * y * y) * 4.0;
  if (std::fabs(xdenom) < 5e-05) xdenom = 5e-05;
  double ydenom = (3.0 * x * x * y + y * y * y) * 4.0;
  if (std::fabs(ydenom) < 5e-05) ydenom = 5e-05;
  y = 0.75f * y + 1 / ydenom;
  x = 0.75f * x + 1 / xdenom;
}

// Order 5. On the y axis xdenom keeps its y^4 term and is not floored by vanishing, while ydenom
// is zero on both axes. From (2, 0) x becomes 1.6 + 1/80 and y jumps to 1 / 5e-05 = 20000.
template <> void literal<10>(double& x, double& y) {
  double xdenom = (x * x * x * x + 6.0 * x * x * y * y + y * y * y * y) * 5.0;
  if (std::fabs(xdenom) < 5e-05) xdenom = 5e-05;
  double ydenom = (4.0 * x * x * x * y + 4.0 * x * y * y * y) * 5.0;
  if (std::fabs(ydenom) < 5e-05) ydenom = 5e-05;
  y = 0.8 * y + 1 / ydenom;
  x = 0.8 * x + 1 / xdenom;
}

// Order 6, an odd power again: on the y axis all of xdenom vanishes. From (0, 2) x is thrown out
// to 20000, while ydenom is 32 * 6 = 192.
template <> void literal<11>(double& x, double& y) {
  double xdenom = (x * x * x * x * x + 10.0 * x * x * x * y * y + 5.0 * x * y * y * y * y) * 6.0;
  if (std::fabs(xdenom) < 5e-05) xdenom = 5e-05;
  double ydenom = (5.0 * x * x * x * x * y + 10.0 * x * x * y * y * y + y * y * y * y * y) * 6.0;
  if (std::fabs(ydenom) < 5e-05) ydenom = 5e-05;
  y = 0.8333333 * y + 1 / ydenom;
  x = 0.8333333 * x + 1 / xdenom;
}

// Order 7, an even power: from (0, 2) xdenom is 64 * 7 = 448 and it is ydenom that falls to the
// floor.
template <> void literal<12>(double& x, double& y) {
  double xdenom = (x * x * x * x * x * x + 15.0 * x * x * x * x * y * y + 15.0 * x * x * y * y * y * y +
                   y * y * y * y * y * y) * 7.0;
  if (std::fabs(xdenom) < 5e-05) xdenom = 5e-05;
  double ydenom = (6.0 * x * x * x * x * x * y + 20.0 * x * x * x * y * y * y +
                   6.0 * x * y * y * y * y * y) * 7.0;
  if (std::fabs(ydenom) < 5e-05) ydenom = 5e-05;
  y = 0.85714285 * y + 1 / ydenom;
  x = 0.85714285 * x + 1 / xdenom;
}

// Order 8. As in the other odd powers, each denominator carries its own coordinate in every term
// and takes that coordinate's sign until the floor makes it positive.
template <> void literal<13>(double& x, double& y) {
  double xdenom = (x * x * x * x * x * x * x + 21.0 * x * x * x * x * x * y * y +
                   35.0 * x * x * x * y * y * y * y + 7.0 * x * y * y * y * y * y * y) * 8.0;
  if (std::fabs(xdenom) < 5e-05) xdenom = 5e-05;
  double ydenom = (7.0 * x * x * x * x * x * x * y + 35.0 * x * x * x * x * y * y * y +
                   21.0 * x * x * y * y * y * y * y + y * y * y * y * y * y * y) * 8.0;
  if (std::fabs(ydenom) < 5e-05) ydenom = 5e-05;
  y = 0.875f * y + 1 / ydenom;
  x = 0.875f * x + 1 / xdenom;
}

template <> void literal<14>(double& x, double& y) {
  double xdenom = (x * x * x * x * x * x * x * x + 28.0 * x * x * x * x * x * x * y * y +
                   70.0 * x * x * x * x * y * y * y * y + 28.0 * x * x * y * y * y * y * y * y +
                   y * y * y * y * y * y * y * y) * 9.0;
  if (std::fabs(xdenom) < 5e-05) xdenom = 5e-05;
  // 72 is the 8 common to the terms of the eighth power's imaginary part times the order 9, while
  // xdenom is multiplied by 9 alone.
  double ydenom = (x * x * x * x * x * x * x * y + 7.0 * x * x * x * x * x * y * y * y +
                   7.0 * x * x * x * y * y * y * y * y + x * y * y * y * y * y * y * y) * 72.0;
  if (std::fabs(ydenom) < 5e-05) ydenom = 5e-05;
  y = 0.88888888 * y + 1 / ydenom;
  x = 0.88888888 * x + 1 / xdenom;
}

// From here on both coordinates share one floored denominator again, as in the first seven, but
// the sums have no minus signs. The y term is added here, where literal<1> subtracts it: from (0,
// 1) x becomes +1/3 instead of -1/3.
template <> void literal<15>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * 3.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.66666667 * y + 2.0 * x * y / denom;
  // The numerator has the same value as sqsum, so away from the floor x gains 1 / (3 * sqsum),
  // whatever the sign of x.
  x = (x * x + y * y) / denom + 0.66666667 * x;
  y = ytemp;
}

// The all-plus sums of order 4, with the y term subtracted. literal<22> has the same line for x
// and differs only in adding the y term, so an edit to one must not be carried over to the other
// blindly. From (1, 1) x becomes 4/32 + 0.75 and y becomes 0.75 - 4/32.
template <> void literal<16>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * 4.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.75f * y - (3.0 * x * x * y + y * y * y) / denom;
  x = (x * x * x + 3.0 * x * y * y) / denom + 0.75f * x;
  y = ytemp;
}

// Order 5 adds its y term. From (1, 1) both numerators are 8 and the denominator is 2^4 * 5 = 80,
// so both coordinates become 0.1 + 0.8.
template <> void literal<17>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * 5.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = (4.0 * x * x * x * y + 4.0 * x * y * y * y) / denom + 0.8 * y;
  x = (x * x * x * x + 6.0 * x * x * y * y + y * y * y * y) / denom + 0.8 * x;
  y = ytemp;
}

// Order 6 subtracts the y term; literal<23> is its counterpart with the plus sign.
template <> void literal<18>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * 6.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.833333 * y - (5.0 * x * x * x * x * y + 10.0 * x * x * y * y * y +
                                 y * y * y * y * y) / denom;
  x = (x * x * x * x * x + 10.0 * x * x * x * y * y + 5.0 * x * y * y * y * y) / denom +
      0.833333 * x;
  y = ytemp;
}

// Order 7 adds the y term, and its sums are those of literal<12> before the factor 7.
template <> void literal<19>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * 7.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = (6.0 * x * x * x * x * x * y + 20.0 * x * x * x * y * y * y +
                  6.0 * x * y * y * y * y * y) / denom + 0.85714285 * y;
  x = (x * x * x * x * x * x + 15.0 * x * x * x * x * y * y + 15.0 * x * x * y * y * y * y +
       y * y * y * y * y * y) / denom + 0.85714285 * x;
  y = ytemp;
}

// Order 8 subtracts the y term; literal<24> is its counterpart with the plus sign.
template <> void literal<20>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * 8.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = 0.875f * y - (7.0 * x * x * x * x * x * x * y + 35.0 * x * x * x * x * y * y * y +
                               21.0 * x * x * y * y * y * y * y + y * y * y * y * y * y * y) / denom;
  x = (x * x * x * x * x * x * x + 21.0 * x * x * x * x * x * y * y +
       35.0 * x * x * x * y * y * y * y + 7.0 * x * y * y * y * y * y * y) / denom + 0.875f * x;
  y = ytemp;
}

// literal<7> with every minus turned to plus, including the one before the quotient in y.
template <> void literal<21>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * 9.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = ((x * x * x * x * x * x * x * y + 7.0 * x * x * x * x * x * y * y * y +
                   7.0 * x * x * x * y * y * y * y * y + x * y * y * y * y * y * y * y) * 8.0) / denom +
                 0.88888888 * y;
  x = (x * x * x * x * x * x * x * x + 28.0 * x * x * x * x * x * x * y * y +
       70.0 * x * x * x * x * y * y * y * y + 28.0 * x * x * y * y * y * y * y * y +
       y * y * y * y * y * y * y * y) / denom + 0.88888888 * x;
  y = ytemp;
}

// literal<16> with the y term added. On the diagonal x = y = a the step rests where a/4 = 4a^3 /
// (32a^6), that is a^4 = 1/2, which is the point a4 of the worked examples.
template <> void literal<22>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * 4.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = (3.0 * x * x * y + y * y * y) / denom + 0.75f * y;
  x = (x * x * x + 3.0 * x * y * y) / denom + 0.75f * x;
  y = ytemp;
}

// literal<18> with the y term added. Its resting point on the diagonal solves a^6 = 1/2.
template <> void literal<23>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * 6.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = (5.0 * x * x * x * x * y + 10.0 * x * x * y * y * y + y * y * y * y * y) / denom +
                 0.833333 * y;
  x = (x * x * x * x * x + 10.0 * x * x * x * y * y + 5.0 * x * y * y * y * y) / denom +
      0.833333 * x;
  y = ytemp;
}

// literal<20> with the y term added. Its resting point on the diagonal solves a^8 = 1/2.
template <> void literal<24>(double& x, double& y) {
  double sqsum = x * x + y * y;
  double denom = sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * sqsum * 8.0;
  if (std::fabs(denom) < 5e-05) denom = 5e-05;
  double ytemp = (7.0 * x * x * x * x * x * x * y + 35.0 * x * x * x * x * y * y * y +
                  21.0 * x * x * y * y * y * y * y + y * y * y * y * y * y * y) / denom + 0.875f * y;
  x = (x * x * x * x * x * x * x + 21.0 * x * x * x * x * x * y * y +
       35.0 * x * x * x * y * y * y * y + 7.0 * x * y * y * y * y * y * y) / denom + 0.875f * x;
  y = ytemp;
}
// clang-format on

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Points of every size and sign, on and off the axes, near the origin where
// the floor takes over, and far out.
std::vector<std::pair<double, double>> probe_points() {
  std::vector<std::pair<double, double>> points = {
      {0, 0},    {1, 0},          {-1, 0},       {0, 1},      {0, -1}, {1, 1},
      {-1, 1},   {1e-3, 2e-3},    {-0.05, 0.01}, {0.3, -0.2}, {2, 1},  {-7.5, 5.5},
      {24, -18}, {1e-12, -1e-12}, {0, 1e-9},     {3e6, 1e6}};
  // The fixed seed gives the same points on each run with a given standard library, so a failure
  // can be repeated.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> coordinate(-3, 3);
  std::uniform_real_distribution<double> exponent(-8, 2);
  for (int k = 0; k < 400; ++k) points.push_back({coordinate(random), coordinate(random)});
  // Magnitudes spread evenly over the powers of ten from 1e-8 to 1e2, with the sign borrowed from
  // a coordinate draw. The uniform draws above seldom come close enough to the origin to reach the
  // floor in the low orders.
  for (int k = 0; k < 200; ++k)
    points.push_back({std::copysign(std::pow(10, exponent(random)), coordinate(random)),
                      std::copysign(std::pow(10, exponent(random)), coordinate(random))});
  return points;
}

// Runs the engine's update and the literal one side by side from 16 + 400 + 200 = 616 points. Each
// side feeds on its own results, so a difference in the last bit would carry on into the later
// passes.
template <int... choice>
void compare_all(std::integer_sequence<int, choice...>) {
  const auto points = probe_points();
  auto one = [&]<int k>() {
    for (auto [x0, y0] : points) {
      double x = x0, y = y0, xl = x0, yl = y0;
      // Several updates, so that the points move through the floor and out.
      for (int pass = 0; pass < 6; ++pass) {
        update(k, x, y);
        literal<k>(xl, yl);
        // The comparison is of the stored bytes, so 0.0 and -0.0 count as different. A failed
        // assertion returns from the lambda only: it ends this formula at its first mismatch and
        // the remaining formulas still run.
        ASSERT_TRUE(same(x, xl) && same(y, yl))
            << "formula " << char('a' + k - 1) << " from (" << x0 << ", " << y0 << ") pass " << pass
            << ": (" << x << ", " << y << ") against (" << xl << ", " << yl << ")";
      }
    }
  };
  (one.template operator()<choice + 1>(), ...);
}

TEST(Formulas, EveryUpdateIsTheWrittenExpressionBitForBit) {
  // The sequence runs from 0 and compare_all adds 1, as formulas are numbered from 1. The general
  // literal is declared but not defined, so a raised formula_count fails to link until a matching
  // specialisation is written.
  compare_all(std::make_integer_sequence<int, engine::formula_count>{});
}

// ---- Worked examples ----------------------------------------------------------------

struct Example {
  char letter;
  double x, y;  // start point
  int step;
  double last_x, last_y;  // about
  // The two colours of the same outcome under the two schemes. In the first row step 9 gives 54 =
  // 9 + 45 for the band, and the level offset adds another 70 to reach 124.
  int standard, level;    // colour values
};

const double sqrt3_half = std::sqrt(3.0) / 2;
const double sqrt2_half = std::sqrt(2.0) / 2;
const double pi = 3.14159265358979323846;

TEST(Pixel, WorkedExamplesGiveTheirStepsPointsAndColours) {
  // The points where the plus-signed formulas v, w and x come to rest on the diagonals: both
  // coordinates have the size 2^(-1/4), 2^(-1/6) or 2^(-1/8).
  const double a4 = std::pow(2.0, -1.0 / 4), a6 = std::pow(2.0, -1.0 / 6),
               a8 = std::pow(2.0, -1.0 / 8);
  // clang-format off
  const Example examples[] = {
    // letter start          step  last point, about                              standard level
    {'a',  0.5,  0.5,    9,   -0.5,               sqrt3_half,                  54, 124},
    {'a', -0.25, 0,      9,    1,                 0,                           9,   9},
    {'b',  2,    1,      8,    1,                 0,                          98,  98},
    {'c',  1,    1,     11,    std::cos(pi * 72 / 180), std::sin(pi * 72 / 180), 11, 59},
    {'e', -1,    0.25,   6,    std::cos(6 * pi / 7), std::sin(6 * pi / 7),     6,  28},
    {'f',  1.2,  0.6,   41,   -sqrt2_half,        -sqrt2_half,                  41, 131},
    {'g',  0.9,  0.3,   14,   -0.5,              -sqrt3_half,                  14, 104},
    {'v',  0,    0.5,    8,    0,                 1,                           8,   8},
    {'w',  0,    0.5,   15,    0,                 1,                          15,  15},
    {'w',  0.3,  0.2,  103,    a6,                a6,                        103, 151},
    {'x',  0.5, -1,    147,    a8,               -a8,                        147, 198},
    {'v',  1,    0.25,  74,    a4,                a4,                        119, 209},
  };
  // clang-format on
  for (const Example& e : examples) {
    SCOPED_TRACE(testing::Message() << e.letter << " from (" << e.x << ", " << e.y << ")");
    const Pixel pixel = iterate(choice_of_letter(e.letter), e.x, e.y);
    // The step is compared exactly, since the colours are counted up from it; the last point gets
    // a tolerance.
    EXPECT_EQ(pixel.step, e.step);
    // The stored coefficients put the attracting points within 4e-7 of the roots.
    EXPECT_NEAR(pixel.x, e.last_x, 1e-6);
    EXPECT_NEAR(pixel.y, e.last_y, 1e-6);
    EXPECT_EQ(color_of(choice_of_letter(e.letter), Scheme::standard, pixel), e.standard);
    EXPECT_EQ(color_of(choice_of_letter(e.letter), Scheme::level_decomposition, pixel), e.level);
  }
}

TEST(Pixel, ResiduesOnTheAxesDecideTheBox) {
  // b from (2, 1) ends on the root 1 with a negative residue: box (+x, -y),
  // which order 4 leaves without offset.
  EXPECT_LT(iterate(choice_of_letter('b'), 2, 1).y, 0);
  // A start on the real axis never leaves it, and so never gets an offset.
  const Pixel on_axis = iterate(choice_of_letter('a'), -0.25, 0);
  // With y = 0 each term of the y update is a zero, and the result stays +0.0. The byte comparison
  // would also catch a -0.0 or a tiny residue, and a residue would put the point in a box.
  EXPECT_TRUE(same(on_axis.y, 0.0));
  // w from (0, 0.5) ends just below 1 on the imaginary axis.
  const Pixel w = iterate(choice_of_letter('w'), 0, 0.5);
  EXPECT_TRUE(same(w.x, 0.0));
  // The side of 1 is lost in the 1e-6 tolerance of the table above, so it is checked here. The
  // resting point solves y^6 = 1 / (6 * (1 - 0.833333)) = 1 / 1.000002, about 3.3e-7 below 1.
  EXPECT_LT(w.y, 1);
}

struct FirstUpdate {
  char letter;
  double x, y;          // start point
  double new_x, new_y;  // after one update
};

TEST(Pixel, FirstUpdatesFromTheirWrittenValues) {
  // What a coordinate gains when its denominator is floored: 20000. In the row for h from (1,
  // -5e-06) the y denominator is 6 * -5e-06 = -3e-05, so y jumps to about +20000 although it was
  // negative.
  const double floor_reciprocal = 1 / 5e-05;
  // clang-format off
  const FirstUpdate cases[] = {
    // The first variation: one real Newton step per coordinate.
    {'h', 1, 1,        0.666667 + 1 / 6.0,                0.666667 + 1 / 6.0},
    {'i', 1, 1,        0.75 + 1 / 16.0,                   0.75 + 1 / 16.0},
    // On the x axis every term of the y denominator holds y: floored to 5e-05.
    {'j', 2, 0,        0.8 * 2 + 1 / 80.0,                floor_reciprocal},
    // On the y axis the x denominator vanishes in the even orders only.
    {'k', 0, 2,        floor_reciprocal,                  0.8333333 * 2 + 1 / (32 * 6.0)},
    {'l', 0, 2,        1 / (64 * 7.0),                    0.85714285 * 2 + 1 / 5e-05},
    // A small negative y denominator becomes +5e-05; x is judged on its own.
    {'h', 1, -5e-06,   0.666667 + 1 / ((1 + 5e-06 * 5e-06) * 3.0),
                       0.666667 * -5e-06 + floor_reciprocal},
    // The second variation against the standard update from the same point.
    {'o', 0, 1,        (0 + 1) / 3.0,                     0.66666667},
    {'a', 0, 1,        -1 / 3.0,                          0.66666667},
    {'p', 1, 1,        (1 + 3.0) / 32.0 + 0.75,           0.75 - (3.0 + 1) / 32.0},
    {'q', 1, 1,        (1 + 6.0 + 1) / 80.0 + 0.8,        (4.0 + 4.0) / 80.0 + 0.8},
  };
  // clang-format on
  for (const FirstUpdate& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << " from (" << c.x << ", " << c.y << ")");
    double x = c.x, y = c.y;
    update(choice_of_letter(c.letter), x, y);
    // EXPECT_DOUBLE_EQ allows 4 units in the last place, because the expected values are typed in
    // a different order of operations; exact bits are the business of the comparison with literal.
    EXPECT_DOUBLE_EQ(x, c.new_x);
    EXPECT_DOUBLE_EQ(y, c.new_y);
  }
}

TEST(Pixel, TheOriginStaysPutAndConvergesAtTheSecondUpdate) {
  // Every family but the first variation, whose floored denominators throw
  // the origin out to 1 / 5e-05.
  for (int choice = 1; choice <= engine::formula_count; ++choice) {
    if (engine::formula(choice).family == engine::Family::first_variation) continue;
    SCOPED_TRACE(engine::formula(choice).name);
    const Pixel pixel = iterate(choice, 0, 0);
    EXPECT_EQ(pixel.step, 1);
    EXPECT_TRUE(same(pixel.x, 0.0) && same(pixel.y, 0.0));
    // Orders 3 and 4 of these families colour by band, and the origin takes the band +90: 1 + 90 =
    // 91. The higher orders show the plain step, 1.
    const bool banded = engine::formula(choice).order <= 4;
    EXPECT_EQ(color_of(choice, Scheme::standard, pixel), banded ? 91 : 1);
    EXPECT_EQ(color_of(choice, Scheme::level_decomposition, pixel),
              banded ? 91 : 1);  // x = 0: no box
  }
}

TEST(Pixel, DenominatorFloorIsStrictAndAlwaysPositive) {
  using engine::floor_denominator;
  EXPECT_EQ(floor_denominator(0.0), 5e-05);
  EXPECT_EQ(floor_denominator(-0.0), 5e-05);
  EXPECT_EQ(floor_denominator(-3e-05), 5e-05);
  EXPECT_EQ(floor_denominator(4.9999e-05), 5e-05);
  // At exactly 5e-05 a strict and a non-strict test return the same value; the next line, with the
  // negative sign, is the one that tells them apart.
  EXPECT_EQ(floor_denominator(5e-05), 5e-05);
  EXPECT_EQ(floor_denominator(-5e-05), -5e-05);  // not below the floor: kept, sign and all
  EXPECT_EQ(floor_denominator(-6e-05), -6e-05);
  // A comparison with NaN is false, so NaN passes through unfloored. Points out of range depend on
  // this: a NaN turned into 5e-05 would bring the pixel back to finite numbers.
  EXPECT_TRUE(std::isnan(floor_denominator(std::numeric_limits<double>::quiet_NaN())));
}

// ---- Colour rules and level offsets -------------------------------------------------

struct ColorCase {
  char letter;
  bool level;
  int step;
  double x, y;  // last point
  int color;
};

// Feeds made-up outcomes straight to the colour rule, with no iteration, so that edges can be hit
// exactly. The rows for c at step 10 show the offsets of its four boxes: 58, 61, 32 and 100 are 10
// plus 48, 51, 22 and 90. A coordinate of exactly 0 adds nothing.
TEST(Color, RulesBandsAndLevelOffsets) {
  // Half of 6.28318, so that dividing by 6.28318 gives exactly 0.5. 3.14 gives about 0.4997 and is
  // still inside the box.
  const double edge = 0.5 * 6.28318;
  // clang-format off
  const ColorCase cases[] = {
    // Never converged: plain count 256, bands 31 + band.
    {'c', false, 256,  0.3,  0.4, 256},
    {'a', false, 256,  0.3,  0.4,  31},
    {'a', false, 256, -0.3,  0.4,  76},
    {'a', false, 256, -0.3, -0.4, 121},
    {'b', false, 256,  0.3,  0.4,  31},
    {'b', false, 256,  0.4,  0.3, 121},
    {'e', true,  256, -0.3, -0.4, 346},
    // Three-root bands on the axes: x = 0 with y > 0 is +45, the origin +90.
    {'a', false,  10,  0,    0.5,  55},
    {'a', false,  10,  0,    0,   100},
    // Axis bands: a tie goes to +90.
    {'b', false,  10,  1,    1,   100},
    {'b', false,  10,  0.5,  1,    10},
    // Box edges: a quotient of exactly 0.5 is out, 3.14 is in.
    {'c', true,   10,  edge, 0.5,  10},
    {'c', true,   10,  3.14, 0.5,  58},
    {'c', true,   10,  0.5, -0.5,  61},
    {'c', true,   10, -0.5,  0.5,  32},
    {'c', true,   10, -0.5, -0.5, 100},
    {'c', true,   10,  0.5,  0,    10},
    {'c', true,   10,  0.5,  edge, 10},
    // Order 3 converging on 1 from either side of the real axis.
    {'a', false,   7,  1,  1e-12,   7},
    {'a', true,    7,  1,  1e-12, 142},
    {'a', true,    7,  1, -1e-12,  42},
    // Order 4 adds only in the boxes (+x, +y) and (-x, -y).
    {'b', true,   10,  0.5,  0.5, 190},
    {'b', true,   10,  0.5, -0.5, 100},
    {'b', true,   10, -0.5,  0.5, 100},
    {'b', true,   10, -0.4, -0.5, 100},
    // The first variation counts plainly; order 3 has the widest range.
    {'h', true,  121,  0.5,  0.5, 256},
    {'h', true,  130,  0.5,  0.5, 265},
    {'h', true,  256,  0.5,  0.5, 391},
    {'i', true,  256, -0.5, -0.5, 346},
    // Second variation: the largest band colours stay below 256.
    {'o', true,  224, -0.5, -0.5, 239},
    {'p', true,  224, -0.5, -0.5, 224},
    {'q', true,  256, -0.5, -0.5, 346},
  };
  // clang-format on
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << (c.level ? " level" : " standard") << " step "
                                    << c.step << " at (" << c.x << ", " << c.y << ")");
    const Scheme scheme = c.level ? Scheme::level_decomposition : Scheme::standard;
    EXPECT_EQ(color_of(choice_of_letter(c.letter), scheme, {c.step, c.x, c.y}), c.color);
  }
}

// ---- Inversion ----------------------------------------------------------------------

TEST(Inversion, MapsToTheReciprocalDistanceWithItsQuadrantRule) {
  // The distance r becomes 1/r: (3, 4) has r = 5 and lands at (0.12, -0.16), with r = 0.2. In the
  // left half plane the direction is not that of the complex reciprocal: (-2, 0) goes to +0.5, and
  // (-1, 1) to (-0.5, 0.5). Replacing invert by a plain 1/z would therefore break these rows.
  struct {
    double x, y, new_x, new_y;
  } const cases[] = {
      // clang-format off
      {2, 0, 0.5, 0},     {-2, 0, 0.5, 0},  {0, 2, 3.06e-17, 0.5}, {0, -2, 3.06e-17, 0.5},
      {1, 1, 0.5, -0.5},  {-1, 1, -0.5, 0.5}, {1, -1, 0.5, 0.5},  {-1, -1, -0.5, -0.5},
      {0.5, 0, 2, 0},     {3, 4, 0.12, -0.16},
      // clang-format on
  };
  for (const auto& c : cases) {
    double x = c.x, y = c.y;
    engine::invert(x, y);
    EXPECT_NEAR(x, c.new_x, 1e-10) << "(" << c.x << ", " << c.y << ")";
    EXPECT_NEAR(y, c.new_y, 1e-10) << "(" << c.x << ", " << c.y << ")";
  }
  // On the imaginary axis the image keeps a tiny positive real part.
  double x = 0, y = -2;
  engine::invert(x, y);
  // The tolerance of 1e-10 above cannot tell 3.06e-17 from 0, yet the sign matters: a real part of
  // exactly 0 belongs to no box, a positive one can.
  EXPECT_GT(x, 0);
  EXPECT_LT(x, 1e-16);
}

// The origin under the inversion and points thrown past the double range:
// the arithmetic runs on in NaNs and infinities, the pixel ends as one that
// never converged with its last point in no band and no box.
TEST(Inversion, PixelsOutOfTheDoubleRangeEndAsNeverConverged) {
  double x = 0, y = 0;
  engine::invert(x, y);
  EXPECT_TRUE(std::isnan(x) && std::isnan(y));
  for (int choice = 1; choice <= engine::formula_count; ++choice) {
    SCOPED_TRACE(engine::formula(choice).name);
    const Pixel pixel = iterate(choice, x, y);
    // With NaN coordinates no convergence test can hold, so the loop runs to its limit.
    EXPECT_EQ(pixel.step, 256);
    // 121 is 31 + 90, the never-converged base with the band for a point that fits no other; the
    // remaining formulas show the plain count. The level scheme must give the same number, as NaN
    // lies in no box.
    const int expected = engine::formula(choice).order <= 4 &&
                                 engine::formula(choice).family != engine::Family::first_variation
                             ? 121
                             : 256;
    EXPECT_EQ(color_of(choice, Scheme::standard, pixel), expected);
    EXPECT_EQ(color_of(choice, Scheme::level_decomposition, pixel), expected);
    // At 1e19 even the largest shared denominator, 9 * sqsum^8, just fits: about 2.3e307 on the
    // diagonal. At 1e60 the high orders overflow, and from 1e200 on x * x itself does.
    for (double far : {1e19, 1e60, 1e200, 1e308}) {
      for (auto [fx, fy] : {std::pair{far, far}, {-far, 0.0}, {0.0, far}, {far, -far / 3}}) {
        const int color = color_of(choice, Scheme::level_decomposition, iterate(choice, fx, fy));
        EXPECT_GE(color, 0);
        // These starts may end in different ways, so only the range is checked. 391 is 256 + 135,
        // the never-converged count with the largest offset of order 3, as in the row for h above.
        EXPECT_LE(color, 391);
      }
    }
  }
}

}  // namespace
