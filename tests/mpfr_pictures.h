// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures computed in MPFR at 400 bits, well above the widest number type
// (212 bits), and written independently of the formulas' templates: each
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

inline Big floored(const Big& d) { return abs(d) < Big(5e-05) ? Big(5e-05) : d; }

inline double binomial(int m, int k) {
  double c = 1;
  for (int j = 1; j <= k; ++j) c = c * (m - j + 1) / j;
  return c;
}

// The terms of (x + y)^m with even and with odd powers of y, with all signs
// plus, or with the signs of the real and imaginary parts of (x + iy)^m.
inline void parts_of_power(const Big& x, const Big& y, int m, bool alternating, Big& even,
                           Big& odd) {
  even = 0.0;
  odd = 0.0;
  for (int k = 0; k <= m; ++k) {
    Big term = binomial(m, k);
    for (int j = 0; j < m - k; ++j) term = term * x;
    for (int j = 0; j < k; ++j) term = term * y;
    const bool minus = alternating && (k % 4 == 2 || k % 4 == 3);
    Big& sum = k % 2 == 0 ? even : odd;
    sum = minus ? sum - term : sum + term;
  }
}

inline void update(const Formula& f, Big& x, Big& y) {
  const int n = f.order;
  const Big c = coefficient(f);
  Big even, odd;
  parts_of_power(x, y, n - 1, f.family == Family::standard, even, odd);
  if (f.family == Family::first_variation) {
    const Big xdenom = floored(Big(double(n)) * even), ydenom = floored(Big(double(n)) * odd);
    y = c * y + Big(1.0) / ydenom;
    x = c * x + Big(1.0) / xdenom;
    return;
  }
  Big denom = double(n);
  const Big square = x * x + y * y;
  for (int k = 0; k < n - 1; ++k) denom = denom * square;
  denom = floored(denom);
  Big ytemp;
  if (f.family == Family::standard || (f.family == Family::second_variation && n % 2 == 0))
    ytemp = c * y - odd / denom;
  else
    ytemp = odd / denom + c * y;
  x = even / denom + c * x;
  y = ytemp;
}

inline void invert(Big& x, Big& y) {
  const Big xx = x, yy = y, half_turn = 3.14159265358;
  const Big modulus = sqrt(xx * xx + yy * yy);
  Big theta = acos(abs(xx) / modulus);
  const Big zero = 0.0;
  if (xx > zero && yy < zero) {
  } else if (xx < zero && yy > zero) {
    theta = half_turn - theta;
  } else if (xx < zero && yy < zero) {
    theta = half_turn + theta;
  } else if (xx > zero && yy > zero) {
    theta = Big(2.0) * half_turn - theta;
  }
  x = cos(theta) / modulus;
  y = sin(theta) / modulus;
}

struct Outcome {
  int step;
  Big x, y;
};

// At most `steps` updates; a point that none of them brings within the
// tolerance of the one before is coloured as at 256, whatever the limit.
inline Outcome iterate(const Formula& f, Big x, Big y, int steps = 256) {
  Big xx = 256.0, yy = 256.0;
  int step = 0;
  while (step < steps) {
    update(f, x, y);
    if (abs(xx - x) < Big(1e-10) && abs(yy - y) < Big(1e-10)) break;
    xx = x;
    yy = y;
    ++step;
  }
  return {step < steps ? step : 256, x, y};
}

inline int color(const Formula& f, bool level_decomposition, const Outcome& o) {
  const Big zero = 0.0;
  int color = o.step;
  const bool standard_rule = f.family != Family::first_variation;
  if (standard_rule && f.order == 3)
    color = o.step % 45 + (o.x > zero ? 0 : o.y > zero ? 45 : 90);
  else if (standard_rule && f.order == 4)
    color = o.step % 45 + (abs(o.y) > abs(o.x) ? 0 : 90);
  if (!level_decomposition) return color;
  static const int offsets[3][4] = {{135, 35, 70, 105}, {90, 0, 0, 90}, {48, 51, 22, 90}};
  const int* levels = offsets[f.order == 3 ? 0 : f.order == 4 ? 1 : 2];
  const Big turn = 6.28318, half = 0.5;
  auto in_box = [&](const Big& v) { return v / turn < half && v / turn > zero; };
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

inline Colors picture(char letter, const Window& w, int columns, int rows, bool inversion,
                      int steps = 256) {
  const Formula f = formula_of(letter);
  const Big xcorner(w.xcorner.c_str()), ycorner(w.ycorner.c_str());
  const Big deltax = Big(w.xside.c_str()) / Big(double(columns));
  const Big deltay = Big(w.yside.c_str()) / Big(double(rows));
  Colors colors;
  for (int col = 0; col < columns; ++col)
    for (int row = 0; row < rows; ++row) {
      Big x = Big(double(col)) * deltax + xcorner, y = Big(double(row)) * deltay + ycorner;
      if (inversion) invert(x, y);
      const Outcome o = iterate(f, x, y, steps);
      colors.standard.push_back(color(f, false, o));
      colors.level.push_back(color(f, true, o));
    }
  return colors;
}

}  // namespace reference
