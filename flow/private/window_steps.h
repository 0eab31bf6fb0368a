// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's arithmetic on the plane: the windows that a box, a drag
// and a notch of the wheel make of the window shown, within the parameter
// screen's limits, and the windows of a glide. Each value is computed in
// the order the picture computes it, so that the same window typed in
// gives the same picture.
#pragma once

#include <cstdint>

#include "engine/wide_window.h"
#include "flow/private/box.h"

namespace exploration {

// A glide to a notch's target takes about as long as eight frames of a
// 60 Hz display, however long its frames take.
inline constexpr int64_t glide_ms = 8 * 1000 / 60;

// A window whose columns and rows show points of their own, which a box and
// a notch keep: one of no side of 0 (a side typed as 0 stays 0 through
// every step).
bool zoomable(const engine::WideWindow& window);

// A side as long as the limits allow: the window can grow no more.
bool largest(const engine::WideWindow& window);

// The window of `box`, pixels of `window`'s picture.
engine::WideWindow boxed(const engine::WideWindow& window, const Box& box);

// `window` dragged by (dx, dy) pixels: the point that was under the pointer
// follows it.
engine::WideWindow dragged(const engine::WideWindow& window, int dx, int dy);

// `window` with its sides times `factor`, the point under pixel (x, y)
// staying where it is.
engine::WideWindow scaled(const engine::WideWindow& window, double factor, int x, int y);

// A glide's way from the window it set out from to its target, at `ms`
// after it set out: the frames of the zoom are its milliseconds.
struct Glide {
  engine::WideWindow from, to;
  int64_t started_ms;
};

engine::WideWindow glide_window(const Glide& glide, int64_t ms);

}  // namespace exploration
