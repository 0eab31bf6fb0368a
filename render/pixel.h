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

inline int basecolour(Rule rule, int step, double x, double y) {
  switch (rule) {
    case Rule::threerootbands:
      if (x > 0) return step % band_width;
      if (y > 0) return step % band_width + 45;
      return step % band_width + 90;
    case Rule::axisbands:
      if (std::fabs(y) > std::fabs(x)) return step % band_width;
      return step % band_width + 90;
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
// original did, both comparisons strict.
inline constexpr double level_turn = 6.28318;
inline bool inbox(double v) { return v / level_turn < 0.5 && v / level_turn > 0; }

// The boxes do not overlap, so at most one offset is added; a point on an
// axis, or out of every box, gets none.
inline int leveloffset(int order, double x, double y) {
  const LEVELS offsets = levels(order);
  int offset = 0;
  if (inbox(x) && inbox(y)) offset += offsets.plusplus;
  if (inbox(x) && inbox(-y)) offset += offsets.plusminus;
  if (inbox(-x) && inbox(y)) offset += offsets.minusplus;
  if (inbox(-x) && inbox(-y)) offset += offsets.minusminus;
  return offset;
}

// The colour value of a formula's pixel, 0 to 391; plot keeps it modulo 256.
template <class F, bool leveldecomposition>
int formulacolour(int step, double x, double y) {
  int color = basecolour(F::rule, step, x, y);
  if (leveldecomposition) color += leveloffset(F::order, x, y);
  return color;
}

}  // namespace render
