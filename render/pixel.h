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

// step % 45 for every step count a pixel can end with: a table, because a
// division per pixel took a tenth of a fast picture of formula a.
inline constexpr auto bandsteps = [] {
  struct TABLE {
    unsigned char step[step_limit + 1];
  } table{};
  for (int step = 0; step <= step_limit; ++step)
    table.step[step] = static_cast<unsigned char>(step % band_width);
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

// Level offsets of the four quadrant boxes, indexed by the signs of x and
// y (1 for minus): (+x,+y), (+x,-y), (-x,+y), (-x,-y); for order 3, order 4,
// and the others.
inline constexpr int levelsofquadrants[3][4] = {
    {135, 35, 70, 105},
    {90, 0, 0, 90},
    {48, 51, 22, 90},
};

inline constexpr const int* levels(int order) {
  return levelsofquadrants[order == 3 ? 0 : order == 4 ? 1 : 2];
}

// A box side: 0 < v < half of 6.28318, tested on the quotient as the
// original did, both comparisons strict. A point is in the box on the
// plus side of a coordinate when 0 < q < 0.5 and in the one on the minus
// side when 0 < -q < 0.5: together, 0 < |q| < 0.5 (never for a zero or a
// NaN), the sign of q telling which. Boxes do not overlap, so at most one
// offset is added; a point on an axis, or out of every box, gets none.
inline constexpr double level_turn = 6.28318;
inline int inbox(double quotient) {
  const double magnitude = std::fabs(quotient);
  return (magnitude < 0.5) & (magnitude > 0);
}

// The offset from the point's quotients by level_turn.
inline int boxoffset(int order, double qx, double qy) {
  const int quadrant = 2 * std::signbit(qx) + std::signbit(qy);
  return (inbox(qx) & inbox(qy)) * levels(order)[quadrant];
}

// The colour value of a formula's pixel under level decomposition, from
// its outcome and its point's quotients by level_turn.
template <class F>
int levelcolour(int step, double x, double y, double qx, double qy) {
  return basecolour(F::rule, step, x, y) + boxoffset(F::order, qx, qy);
}

// The colour value of a formula's pixel, 0 to 391; plot keeps it modulo 256.
template <class F, bool leveldecomposition>
int formulacolour(int step, double x, double y) {
  if (leveldecomposition) return levelcolour<F>(step, x, y, x / level_turn, y / level_turn);
  return basecolour(F::rule, step, x, y);
}

}  // namespace render
