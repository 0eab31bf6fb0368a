// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures computed in MPFR at 400 bits, well above the widest number type
// (212 bits), or at any precision R for deeper windows, with the step limit
// 256 or any other, and written independently of the formulas' templates: each
// update from the binomial sums of its family as the formulas' definitions
// give them, the inversion with acos, cos and sin as defined, the colour
// rules and level offsets from their tables. The yardstick that deep
// pictures are measured against.
#pragma once

#include <string>
#include <vector>

#include "tests/mpfr_real.h"

namespace reference {

using Big = Real<400>;

enum class Family { standard, first_variation, second_variation, bonus };

struct Formula {
  Family family;
  int order;
};

// Formula letter a to x.
inline Formula formula_of(char letter) {
  const int k = letter - 'a';
  if (k < 7) return {Family::standard, k + 3};
  if (k < 14) return {Family::first_variation, k - 7 + 3};
  if (k < 21) return {Family::second_variation, k - 14 + 3};
  return {Family::bonus, 4 + 2 * (k - 21)};
}

// The coefficients as stored: doubles nearest the decimals, or floats.
inline double coefficient(const Formula& f) {
  static const double standard[] = {0.66666667, 0.75f,  0.8,       0.833333,
                                    0.85714285, 0.875f, 0.88888888};
  static const double first[] = {0.666667, 0.75f, 0.8, 0.8333333, 0.85714285, 0.875f, 0.88888888};
  return (f.family == Family::first_variation ? first : standard)[f.order - 3];
}

template <class R>
inline R floored(const R& d) {
  return abs(d) < R(5e-05) ? R(5e-05) : d;
}

inline double binomial(int m, int k) {
  double c = 1;
  for (int j = 1; j <= k; ++j) c = c * (m - j + 1) / j;
  return c;
}

// The terms of (x + y)^m with even and with odd powers of y, with all signs
// plus, or with the signs of the real and imaginary parts of (x + iy)^m.
template <class R>
inline void parts_of_power(const R& x, const R& y, int m, bool alternating, R& even, R& odd) {
  even = 0.0;
  odd = 0.0;
  for (int k = 0; k <= m; ++k) {
    R term = binomial(m, k);
    for (int j = 0; j < m - k; ++j) term = term * x;
    for (int j = 0; j < k; ++j) term = term * y;
    const bool minus = alternating && (k % 4 == 2 || k % 4 == 3);
    R& sum = k % 2 == 0 ? even : odd;
    sum = minus ? sum - term : sum + term;
  }
}

template <class R>
inline void update(const Formula& f, R& x, R& y) {
  const int n = f.order;
  const R c = coefficient(f);
  R even, odd;
  parts_of_power(x, y, n - 1, f.family == Family::standard, even, odd);
  if (f.family == Family::first_variation) {
    const R xdenom = floored(R(double(n)) * even), ydenom = floored(R(double(n)) * odd);
    y = c * y + R(1.0) / ydenom;
    x = c * x + R(1.0) / xdenom;
    return;
  }
  R denom = double(n);
  const R square = x * x + y * y;
  for (int k = 0; k < n - 1; ++k) denom = denom * square;
  denom = floored(denom);
  R ytemp;
  if (f.family == Family::standard || (f.family == Family::second_variation && n % 2 == 0))
    ytemp = c * y - odd / denom;
  else
    ytemp = odd / denom + c * y;
  x = even / denom + c * x;
  y = ytemp;
}

template <class R>
inline void invert(R& x, R& y) {
  const R xx = x, yy = y, half_turn = 3.14159265358;
  const R modulus = sqrt(xx * xx + yy * yy);
  R theta = acos(abs(xx) / modulus);
  const R zero = 0.0;
  if (xx > zero && yy < zero) {
  } else if (xx < zero && yy > zero) {
    theta = half_turn - theta;
  } else if (xx < zero && yy < zero) {
    theta = half_turn + theta;
  } else if (xx > zero && yy > zero) {
    theta = R(2.0) * half_turn - theta;
  }
  x = cos(theta) / modulus;
  y = sin(theta) / modulus;
}

template <class R>
struct Outcome {
  int step;
  R x, y;
};

template <class R>
inline Outcome<R> iterate(const Formula& f, R x, R y, int limit = 256) {
  R xx = 256.0, yy = 256.0;
  int step = 0;
  while (step < limit) {
    update(f, x, y);
    if (abs(xx - x) < R(1e-10) && abs(yy - y) < R(1e-10)) break;
    xx = x;
    yy = y;
    ++step;
  }
  // A pixel that never converges is coloured as at 256, whatever the limit.
  return {step == limit ? 256 : step, x, y};
}

template <class R>
inline int color(const Formula& f, bool level_decomposition, const Outcome<R>& o) {
  const R zero = 0.0;
  int color = o.step;
  const bool standard_rule = f.family != Family::first_variation;
  if (standard_rule && f.order == 3)
    color = o.step % 45 + (o.x > zero ? 0 : o.y > zero ? 45 : 90);
  else if (standard_rule && f.order == 4)
    color = o.step % 45 + (abs(o.y) > abs(o.x) ? 0 : 90);
  if (!level_decomposition) return color;
  static const int offsets[3][4] = {{135, 35, 70, 105}, {90, 0, 0, 90}, {48, 51, 22, 90}};
  const int* levels = offsets[f.order == 3 ? 0 : f.order == 4 ? 1 : 2];
  const R turn = 6.28318, half = 0.5;
  auto in_box = [&](const R& v) { return v / turn < half && v / turn > zero; };
  if (in_box(o.x) && in_box(o.y)) color += levels[0];
  if (in_box(o.x) && in_box(-o.y)) color += levels[1];
  if (in_box(-o.x) && in_box(o.y)) color += levels[2];
  if (in_box(-o.x) && in_box(-o.y)) color += levels[3];
  return color;
}

// A window of the plane given in decimals, every digit kept.
struct Window {
  std::string xcorner, xside, ycorner, yside;
};

// Both schemes' colour values of the picture, column after column from the
// left, each column from the top.
struct Colors {
  std::vector<int> standard, level;
};

template <class R = Big>
inline Colors picture(char letter, const Window& w, int columns, int rows, bool inversion,
                      int limit = 256) {
  const Formula f = formula_of(letter);
  const R xcorner(w.xcorner.c_str()), ycorner(w.ycorner.c_str());
  const R deltax = R(w.xside.c_str()) / R(double(columns));
  const R deltay = R(w.yside.c_str()) / R(double(rows));
  Colors colors;
  for (int col = 0; col < columns; ++col)
    for (int row = 0; row < rows; ++row) {
      R x = R(double(col)) * deltax + xcorner, y = R(double(row)) * deltay + ycorner;
      if (inversion) invert(x, y);
      const Outcome<R> o = iterate(f, x, y, limit);
      colors.standard.push_back(color(f, false, o));
      colors.level.push_back(color(f, true, o));
    }
  return colors;
}

}  // namespace reference
