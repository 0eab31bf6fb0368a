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

}  // namespace engine
