// SPDX-License-Identifier: GPL-3.0-or-later
// Zooms from one plane window to another, frame by frame.
//
// The zoom is geometric: from one frame to the next each side is multiplied
// by the same factor (x and y each by its own, when the start and end
// windows differ in shape), about the one point of the plane that stays
// where it is on the screen, so that the end window is reached exactly. An
// ease slows the start, the end or both by spacing the frames unevenly along
// the same path. Frame 0 is the start window and the last frame the end
// window, bit for bit; between them every window lies within the two, so
// within the limits that both satisfy.
#pragma once

#include "engine/catalogue.h"
#include "engine/wide_window.h"

namespace engine {

enum class Ease { none, in, out, in_out };

struct Zoom {
  Window start, end;
  int frame_count;  // 2 or more
  Ease ease;
};

// The plane window of frame `frame`, 0 to frame_count - 1.
Window zoom_window(const Zoom& zoom, int frame);

// The same between windows of any depth: the corners come from the nearer
// end, at the precision of the ends, so that each frame keeps its place to
// a small part of its own pixels however deep it lies, and the sides from
// the start's by the geometric factor, to a double's precision (their own
// scale needs no more). Between windows of doubles, the frames are those of
// the zoom above, exactly.
struct WideZoom {
  WideWindow start, end;
  int frame_count;  // 2 or more
  Ease ease;
};

WideWindow zoom_window(const WideZoom& zoom, int frame);

// The first of `count` lines of pixels (columns or rows), 0 to count - 2,
// whose start point equals the next one's as a picture of the window side
// `side` from `corner` computes them; -1 when all differ.
int first_repeated_start(double corner, double side, int count);

}  // namespace engine
