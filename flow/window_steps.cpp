// SPDX-License-Identifier: GPL-3.0-or-later
// Each step is computed on the window's doubles and kept while the doubles
// suffice for its picture; below, on its exact values (engine/wide_window.h)
// at the precision that its corners need, with bits to spare for the zoom
// of one step, and held as held_window holds a window. So a step to a window
// that doubles suffice for makes a window of doubles, the very one that the
// doubles' arithmetic makes.
#include "flow/private/window_steps.h"

#include <algorithm>
#include <cmath>

#include "core/state.h"
#include "engine/catalogue.h"
#include "engine/zoom.h"

namespace exploration {
namespace {

// The largest window that the parameter screen keeps as entered.
constexpr double largest_corner_x = engine::xcorner_limit.bound;
constexpr double largest_side_x = engine::xside_limit.bound;
constexpr double largest_corner_y = engine::ycorner_limit.bound;
constexpr double largest_side_y = engine::yside_limit.bound;

engine::Precision precision_of(const engine::WideWindow& window) {
  return engine::precision_needed(window, state.xres, state.yres);
}

// The point of the plane where column `col` (row `row`) starts, as the
// picture computes it; Window is engine::Window or engine::WideWindow.
template <class Window>
auto plane_x(const Window& window, int col) {
  return double(col) * (window.xside / double(state.xres)) + window.xcorner;
}
template <class Window>
auto plane_y(const Window& window, int row) {
  return double(row) * (window.yside / double(state.yres)) + window.ycorner;
}

// The corners moved within the parameter screen's limits.
template <class Window>
Window corners_within_limits(Window window) {
  using Number = decltype(window.xcorner);
  window.xcorner = std::clamp(window.xcorner, Number(-largest_corner_x), Number(largest_corner_x));
  window.ycorner = std::clamp(window.ycorner, Number(-largest_corner_y), Number(largest_corner_y));
  return window;
}

// `window` brought within the parameter screen's limits: sides that are too
// long shrunk together about the middle, so the picture keeps its shape, the
// one that hit its limit to exactly that; then the corners moved in. (A
// window that needs more than doubles has sides far within the limits.)
engine::Window within_limits(engine::Window window) {
  const double shrink_x = largest_side_x / std::fabs(window.xside);
  const double shrink_y = largest_side_y / std::fabs(window.yside);
  if (shrink_x < 1 || shrink_y < 1) {
    const double middle_x = window.xcorner + window.xside / 2;
    const double middle_y = window.ycorner + window.yside / 2;
    if (shrink_x <= shrink_y) {
      window.xside = std::copysign(largest_side_x, window.xside);
      window.yside *= shrink_x;
    } else {
      window.xside *= shrink_y;
      window.yside = std::copysign(largest_side_y, window.yside);
    }
    window.xcorner = middle_x - window.xside / 2;
    window.ycorner = middle_y - window.yside / 2;
  }
  return corners_within_limits(window);
}

// A step zooms in by less than 2^16: a box is at least some pixels wide.
constexpr int step_zoom_bits = 16;

// The window's values at the bits that a step from it computes with.
engine::WideWindow for_a_step(const engine::WideWindow& window) {
  const int bits = engine::corner_precision(window.xside, window.yside) + step_zoom_bits;
  return {engine::BigFloat(window.xcorner, bits), engine::BigFloat(window.xside, bits),
          engine::BigFloat(window.ycorner, bits), engine::BigFloat(window.yside, bits)};
}

// The window that `step` makes of `window`, within the limits: `step` takes
// an engine::Window or an engine::WideWindow and gives the same kind.
template <class Step>
engine::WideWindow stepped(const engine::WideWindow& window, const Step& step) {
  const engine::WideWindow in_doubles =
      engine::wide_window(within_limits(step(engine::double_window(window))));
  if (precision_of(in_doubles) == engine::Precision::doubles) return in_doubles;
  return engine::held_window(corners_within_limits(step(for_a_step(window))));
}

template <class Window>
Window scaled_about(const Window& window, double factor, int x, int y) {
  const auto px = plane_x(window, x), py = plane_y(window, y);
  Window scaled = window;
  scaled.xside = window.xside * factor;
  scaled.yside = window.yside * factor;
  scaled.xcorner = px - double(x) * (scaled.xside / double(state.xres));
  scaled.ycorner = py - double(y) * (scaled.yside / double(state.yres));
  return scaled;
}

template <class Window>
Window dragged_by(const Window& window, int dx, int dy) {
  Window moved = window;
  moved.xcorner = window.xcorner - double(dx) * (window.xside / double(state.xres));
  moved.ycorner = window.ycorner - double(dy) * (window.yside / double(state.yres));
  return moved;
}

template <class Window>
Window box_window(const Window& window, const Box& box) {
  return {plane_x(window, box.left), double(box.width) * (window.xside / double(state.xres)),
          plane_y(window, box.top), double(box.height) * (window.yside / double(state.yres))};
}

}  // namespace

bool zoomable(const engine::WideWindow& window) {
  return !window.xside.is_zero() && !window.yside.is_zero();
}

bool largest(const engine::WideWindow& window) {
  const engine::Window w = engine::double_window(window);
  return std::fabs(w.xside) >= largest_side_x || std::fabs(w.yside) >= largest_side_y;
}

engine::WideWindow boxed(const engine::WideWindow& window, const Box& box) {
  return stepped(window, [&](const auto& w) { return box_window(w, box); });
}

engine::WideWindow dragged(const engine::WideWindow& window, int dx, int dy) {
  return stepped(window, [&](const auto& w) { return dragged_by(w, dx, dy); });
}

engine::WideWindow scaled(const engine::WideWindow& window, double factor, int x, int y) {
  return stepped(window, [&](const auto& w) { return scaled_about(w, factor, x, y); });
}

engine::WideWindow glide_window(const Glide& glide, int64_t ms) {
  return engine::zoom_window(
      engine::WideZoom{glide.from, glide.to, int(glide_ms) + 1, engine::Ease::out}, int(ms));
}

}  // namespace exploration
