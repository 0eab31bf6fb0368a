// The frames of a zoom film: the checks on its windows and the colours of
// each frame. The windows themselves are engine/zoom.h's.
#pragma once

#include <string>

#include "engine/zoom.h"

// Why the zoom's windows make no film, or "" when they do: a side that is
// not above zero, or an end that is the start.
std::string zoom_problem(const engine::Zoom& zoom);

// Why the zoom cannot be filmed at `columns` x `rows`, or "" when it can: a
// frame whose neighbouring columns (rows) the doubles no longer tell apart.
// It looks at every frame, which takes seconds for a long film.
std::string resolution_problem(const engine::Zoom& zoom, int columns, int rows);

// The colour rotation of frame `frame`: from `rotate` on, `cycle_steps`
// steps of the colour cycling spread evenly over the film's frames.
int frame_rotation(int rotate, int cycle_steps, int frame, int frame_count);
