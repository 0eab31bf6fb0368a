// SPDX-License-Identifier: GPL-3.0-or-later
// One pixel: its iteration from the start point, and the colour of its
// outcome.
#pragma once

#include <cmath>

#include "engine/formula.h"

namespace engine {

// ---- One pixel ------------------------------------------------------------------

// The outcome of a pixel: `step` updates made before the one that converged
// (or 256 when none did within the limit) and the last point computed.
struct Pixel {
  int step;
  double x, y;
};

// The step that colours a pixel whose iteration under `limit` ended at
// `step`: the updates made before the one that converged, or, where none of
// `limit` did, 256 whatever the limit.
constexpr int colored_step(int step, int limit) { return step < limit ? step : unconverged_step; }

template <class F>
Pixel iterate(double x, double y, int limit = step_limit) {
  double xx = first_previous, yy = first_previous;
  int step = 0;
  while (step < limit) {
    F::update(x, y);
    if (std::fabs(xx - x) < convergence && std::fabs(yy - y) < convergence) break;
    xx = x;
    yy = y;
    ++step;
  }
  return {colored_step(step, limit), x, y};
}

// ---- Colour -----------------------------------------------------------------------

inline constexpr int band_width = 45;

// step % 45 for every step count a pixel can end with under any limit: a
// table, because a division per pixel took a tenth of a fast picture of
// formula a.
inline constexpr auto band_steps = [] {
  struct Table {
    unsigned char step[most_step_limit];
  } table{};
  for (int step = 0; step < most_step_limit; ++step)
    table.step[step] = static_cast<unsigned char>(step % band_width);
  return table;
}();

// Written as selections rather than branches: the band of a pixel follows
// the basin its point fell into, which changes often enough along a column
// to defeat branch prediction.
inline int base_color(Rule rule, int step, double x, double y) {
  switch (rule) {
    case Rule::three_root_bands:
      return band_steps.step[step] + !(x > 0) * (y > 0 ? 45 : 90);
    case Rule::axis_bands:
      return band_steps.step[step] + !(std::fabs(y) > std::fabs(x)) * 90;
    case Rule::plain_count:
      break;
  }
  return step;
}

// Level offsets of the four quadrant boxes, indexed by the signs of x and
// y (1 for minus): (+x,+y), (+x,-y), (-x,+y), (-x,-y); for order 3, order 4,
// and the others.
inline constexpr int quadrant_levels[3][4] = {
    {135, 35, 70, 105},
    {90, 0, 0, 90},
    {48, 51, 22, 90},
};

inline constexpr const int* levels(int order) {
  return quadrant_levels[order == 3 ? 0 : order == 4 ? 1 : 2];
}

// A box side: 0 < v < half of 6.28318, tested on the quotient v / 6.28318,
// both comparisons strict. A point is in the box on the
// plus side of a coordinate when 0 < q < 0.5 and in the one on the minus
// side when 0 < -q < 0.5: together, 0 < |q| < 0.5 (never for a zero or a
// NaN), the sign of q telling which. Boxes do not overlap, so at most one
// offset is added; a point on an axis, or out of every box, gets none.
inline constexpr double level_turn = 6.28318;
inline int in_box(double quotient) {
  const double magnitude = std::fabs(quotient);
  return (magnitude < 0.5) & (magnitude > 0);
}

// The offset from the point's quotients by level_turn.
inline int box_offset(int order, double qx, double qy) {
  const int quadrant = 2 * std::signbit(qx) + std::signbit(qy);
  return (in_box(qx) & in_box(qy)) * levels(order)[quadrant];
}

// The colour value of a formula's pixel under level decomposition, from
// its outcome and its point's quotients by level_turn.
template <class F>
int level_color(int step, double x, double y, double qx, double qy) {
  return base_color(F::rule, step, x, y) + box_offset(F::order, qx, qy);
}

// The colour value of a formula's pixel, 0 to 391; plot keeps it modulo 256.
template <class F, bool level_decomposition>
int formula_color(int step, double x, double y) {
  if (level_decomposition) return level_color<F>(step, x, y, x / level_turn, y / level_turn);
  return base_color(F::rule, step, x, y);
}

}  // namespace engine
