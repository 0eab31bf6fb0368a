// One pixel: its iteration from the start point, and the colour of its
// outcome.
#pragma once

#include <cmath>

#include "render/formula.h"

namespace render {

// ---- One pixel ------------------------------------------------------------------

// The outcome of a pixel: `step` updates made before the one that converged
// (or 256 when none did) and the last point computed.
struct PIXEL {
  int step;
  double x, y;
};

template <class F>
PIXEL iterate(double x, double y) {
  double xx = first_previous, yy = first_previous;
  int step = 0;
  while (step < step_limit) {
    F::update(x, y);
    if (std::fabs(xx - x) < convergence && std::fabs(yy - y) < convergence) break;
    xx = x;
    yy = y;
    ++step;
  }
  return {step, x, y};
}

// ---- Colour -----------------------------------------------------------------------

inline constexpr int band_width = 45;

// step % 45 for every step count a pixel can end with: a table, because the
// colours of a picture of formula a cost as much as a fifth of its updates
// when each one divides.
inline constexpr auto bandsteps = [] {
  struct TABLE {
    unsigned char step[step_limit + 1];
  } table{};
  for (int step = 0; step <= step_limit; ++step) table.step[step] = static_cast<unsigned char>(step % band_width);
  return table;
}();

// Written as selections rather than branches: the band of a pixel follows
// the basin its point fell into, which changes often enough along a column
// to defeat branch prediction.
inline int basecolour(Rule rule, int step, double x, double y) {
  switch (rule) {
    case Rule::threerootbands:
      return bandsteps.step[step] + !(x > 0) * (y > 0 ? 45 : 90);
    case Rule::axisbands:
      return bandsteps.step[step] + !(std::fabs(y) > std::fabs(x)) * 90;
    case Rule::plaincount:
      break;
  }
  return step;
}

// Level offsets of the four quadrant boxes, by order.
struct LEVELS {
  int plusplus, plusminus, minusplus, minusminus;  // (+x,+y), (+x,-y), (-x,+y), (-x,-y)
};

inline constexpr LEVELS levels(int order) {
  // clang-format off
  if (order == 3) return {135, 35, 70, 105};
  if (order == 4) return { 90,  0,  0,  90};
  return                 { 48, 51, 22,  90};
  // clang-format on
}

// A box side: 0 < v < half of 6.28318, tested on the quotient as the
// original did, both comparisons strict. The quotient of -v is minus the
// quotient of v exactly (division rounds the same way on both sides of
// zero), so one division serves the boxes on both sides.
inline constexpr double level_turn = 6.28318;
inline bool inbox(double quotient) { return (quotient < 0.5) & (quotient > 0); }

// The boxes do not overlap, so at most one offset is added; a point on an
// axis, or out of every box, gets none.
inline int leveloffset(int order, double x, double y) {
  const LEVELS offsets = levels(order);
  const double qx = x / level_turn, qy = y / level_turn;
  const bool plusx = inbox(qx), minusx = inbox(-qx), plusy = inbox(qy), minusy = inbox(-qy);
  return (plusx & plusy) * offsets.plusplus + (plusx & minusy) * offsets.plusminus +
         (minusx & plusy) * offsets.minusplus + (minusx & minusy) * offsets.minusminus;
}

// The colour value of a formula's pixel, 0 to 391; plot keeps it modulo 256.
template <class F, bool leveldecomposition>
int formulacolour(int step, double x, double y) {
  int color = basecolour(F::rule, step, x, y);
  if (leveldecomposition) color += leveloffset(F::order, x, y);
  return color;
}

}  // namespace render
