// SPDX-License-Identifier: GPL-3.0-or-later
// The frames of a zoom film: the checks on its windows and the colours of
// each frame. The windows themselves are engine/zoom.h's.
#pragma once

#include <string>

#include "engine/zoom.h"

// Why the zoom's windows make no film, or "" when they do: a side that is
// not above zero, or an end that is the start.
std::string zoom_problem(const engine::WideZoom& zoom);

// The window of frame `frame` as the film draws and records it: the zoom's
// own (engine/zoom.h) where doubles draw it, and at the start and the end;
// between them, deeper, its values rounded to the decimals that place each
// pixel to a hundredth of its width (report_decimals, engine/wide_window.h)
// and read as those decimals (read_window), so that a still's record stays
// short and reads back as the same window.
engine::WideWindow frame_window(const engine::WideZoom& zoom, int frame, int columns, int rows);

// The colour rotation of frame `frame`: from `rotate` on, `cycle_steps`
// steps of the colour cycling spread evenly over the film's frames.
int frame_rotation(int rotate, int cycle_steps, int frame, int frame_count);
