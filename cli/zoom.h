// The frames of a zoom film: the window and the colours of each.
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

#include <string>

#include "core/catalogue.h"

enum class Ease { none, in, out, in_out };

struct Zoom {
  Window start, end;
  int frame_count;  // 2 or more
  Ease ease;
};

// The plane window of frame `frame`, 0 to frame_count - 1.
Window zoom_window(const Zoom& zoom, int frame);

// Why the zoom cannot be filmed at `columns` x `rows`, or "" when it can: a
// side that is zero or changes sign, or a frame whose neighbouring columns
// (rows) the doubles no longer tell apart.
std::string zoom_problem(const Zoom& zoom, int columns, int rows);

// The colour rotation of frame `frame`: from `rotate` on, `cycle_steps`
// steps of the colour cycling spread evenly over the film's frames.
int frame_rotation(int rotate, int cycle_steps, int frame, int frame_count);
