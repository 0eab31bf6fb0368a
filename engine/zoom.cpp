// SPDX-License-Identifier: GPL-3.0-or-later
// Each axis of the window separately: its side s(t) = s0 · (s1 / s0)^t for t
// from 0 to 1, and its corner c(t) = c0 + (c1 - c0) · w(t) with
// w(t) = (1 - (s1/s0)^t) / (1 - s1/s0), which keeps one point p in the same
// place on the screen: (p - c(t)) / s(t) is the same for every t. w is
// computed with expm1 so that a zoom by a factor near 1, or a pan with no
// zoom at all (w = t), loses nothing.
#include "engine/zoom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

double eased(Ease ease, double u) {
  switch (ease) {
    case Ease::none:
      return u;
    case Ease::in:
      return 1 - std::cos(u * std::numbers::pi / 2);
    case Ease::out:
      return std::sin(u * std::numbers::pi / 2);
    case Ease::in_out:
      return (1 - std::cos(u * std::numbers::pi)) / 2;
  }
  return u;
}

struct Axis {
  double corner, side;
};

Axis along(double corner0, double side0, double corner1, double side1, double t) {
  const double log_factor = std::log(side1 / side0);
  const double w = log_factor == 0 ? t : std::expm1(t * log_factor) / std::expm1(log_factor);
  Axis axis{corner0 + (corner1 - corner0) * w, side0 * std::exp(t * log_factor)};
  // Rounding must not carry a window past either end, nor so past a limit.
  axis.corner = std::clamp(axis.corner, std::min(corner0, corner1), std::max(corner0, corner1));
  axis.side = std::clamp(axis.side, std::min(side0, side1), std::max(side0, side1));
  return axis;
}

// The same at any depth, where a factor of the sides or of the way can pass
// the doubles' range: e^x as a power of two times a double, and the share w
// of the way from c0 to c1 and the rest 1 - w, each to a double's precision
// of itself. The corner is c0 + (c1 - c0) w while w is at most a half, c1 -
// (c1 - c0)(1 - w) after, whose error is then a double's rounding of the
// frame's distance from the nearer end's corner, which shrinks as its side
// does. Written with expm1 of arguments that are not above zero, w and its
// rest are
//   w = expm1(t f) / expm1(f),       1 - w = e^(t f) expm1((1 - t) f) / expm1(f)
// for a zoom in (f < 0), and
//   w = e^(-(1 - t) f) expm1(-t f) / expm1(-f),   1 - w = expm1(-(1 - t) f) / expm1(-f)
// for a zoom out.
BigFloat exp_of(double x) {
  const double power = x * std::numbers::log2e;
  const double whole = std::floor(power);
  return ldexp(BigFloat(std::exp2(power - whole)), int64_t(whole));
}

// ln |v| for v not zero: the C library's of the nearest double where that is
// normal.
double log_of(const BigFloat& v) {
  const double d = v.to_double();
  if (std::isnormal(d)) return std::log(std::fabs(d));
  const int64_t e = v.exponent();
  return (double(e) + std::log2(std::fabs(ldexp(v, -e).to_double()))) * std::numbers::ln2;
}

struct FrameAxis {
  BigFloat corner, side;
};

const BigFloat& clamped(const BigFloat& v, const BigFloat& a, const BigFloat& b) {
  const BigFloat& low = a < b ? a : b;
  const BigFloat& high = a < b ? b : a;
  return v < low ? low : high < v ? high : v;
}

FrameAxis wide_along(const BigFloat& corner0, const BigFloat& side0, const BigFloat& corner1,
                     const BigFloat& side1, double t) {
  const BigFloat near0(side0, BigFloat::double_precision), near1(side1, BigFloat::double_precision);
  const double log_factor = log_of(near1 / near0);
  const BigFloat span = corner1 - corner0;
  BigFloat corner;
  if (log_factor == 0) {
    corner = t <= 0.5 ? corner0 + span * t : corner1 - span * (1 - t);
  } else if (log_factor < 0) {
    const double w = std::expm1(t * log_factor) / std::expm1(log_factor);
    corner = w <= 0.5 ? corner0 + span * w
                      : corner1 - span * (exp_of(t * log_factor) *
                                          (std::expm1((1 - t) * log_factor) / std::expm1(log_factor)));
  } else {
    const double rest = std::expm1(-(1 - t) * log_factor) / std::expm1(-log_factor);
    corner = rest >= 0.5 ? corner0 + span * (exp_of(-(1 - t) * log_factor) *
                                             (std::expm1(-t * log_factor) / std::expm1(-log_factor)))
                         : corner1 - span * rest;
  }
  const BigFloat side = side0 * exp_of(t * log_factor);
  return {clamped(corner, corner0, corner1), clamped(side, side0, side1)};
}

bool of_doubles(const WideWindow& w) {
  for (const BigFloat* v : {&w.xcorner, &w.xside, &w.ycorner, &w.yside})
    if (!(BigFloat(v->to_double()) == *v)) return false;
  return true;
}

}  // namespace

int first_repeated_start(double corner, double side, int count) {
  const double delta = side / count;
  double previous = corner;
  for (int k = 1; k < count; ++k) {
    const double next = k * delta + corner;
    if (next == previous) return k - 1;
    previous = next;
  }
  return -1;
}

Window zoom_window(const Zoom& zoom, int frame) {
  if (frame <= 0) return zoom.start;
  if (frame >= zoom.frame_count - 1) return zoom.end;
  const double t = eased(zoom.ease, double(frame) / double(zoom.frame_count - 1));
  const Axis x = along(zoom.start.xcorner, zoom.start.xside, zoom.end.xcorner, zoom.end.xside, t);
  const Axis y = along(zoom.start.ycorner, zoom.start.yside, zoom.end.ycorner, zoom.end.yside, t);
  return Window{x.corner, x.side, y.corner, y.side};
}

WideWindow zoom_window(const WideZoom& zoom, int frame) {
  const WideWindow& start = zoom.start;
  const WideWindow& end = zoom.end;
  if (of_doubles(start) && of_doubles(end))
    return wide_window(zoom_window(
        Zoom{double_window(start), double_window(end), zoom.frame_count, zoom.ease}, frame));
  if (frame <= 0) return start;
  if (frame >= zoom.frame_count - 1) return end;
  const double t = eased(zoom.ease, double(frame) / double(zoom.frame_count - 1));
  const FrameAxis x = wide_along(start.xcorner, start.xside, end.xcorner, end.xside, t);
  const FrameAxis y = wide_along(start.ycorner, start.yside, end.ycorner, end.yside, t);
  return {x.corner, x.side, y.corner, y.side};
}

}  // namespace engine
