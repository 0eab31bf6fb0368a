// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom's checks for a film: sides above zero, an end that is not the
// start, and every frame within the depth that the widest number type
// draws; and the colour rotation of each frame.
#include "cli/zoom.h"

#include "engine/decimal.h"
#include "engine/palette.h"
#include "record/numbers.h"

std::string zoom_problem(const engine::WideZoom& zoom) {
  const struct {
    const char* name;
    double from, to;
  } sides[] = {{"XSIDE", zoom.start.xside.part[0], zoom.end.xside.part[0]},
               {"YSIDE", zoom.start.yside.part[0], zoom.end.yside.part[0]}};
  for (const auto& side : sides)
    if (!(side.from > 0) || !(side.to > 0))
      return std::string("a zoom needs sides above zero: ") + side.name + " goes from " +
             number_text(side.from) + " to " + number_text(side.to);
  const engine::WideWindow start = engine::canonical(zoom.start), end = engine::canonical(zoom.end);
  if (start.xcorner == end.xcorner && start.xside == end.xside && start.ycorner == end.ycorner &&
      start.yside == end.yside)
    return "the zoom goes nowhere: its end window is its start window";
  return "";
}

engine::WideWindow frame_window(const engine::WideZoom& zoom, int frame, int columns, int rows) {
  const engine::WideWindow window = engine::zoom_window(zoom, frame);
  if (frame <= 0 || frame >= zoom.frame_count - 1 ||
      engine::precision_needed(window, columns, rows) == engine::Precision::doubles)
    return window;
  const int decimals = engine::report_decimals(window, columns, rows);
  const auto rounded = [decimals](const engine::QuadDouble& value) {
    return engine::read_decimal(engine::fixed_decimal_text(value, decimals)).value;
  };
  return {rounded(window.xcorner), rounded(window.xside), rounded(window.ycorner),
          rounded(window.yside)};
}

std::string depth_problem(const engine::WideZoom& zoom, int columns, int rows) {
  // The type a frame needs hangs on the size of its pixels and the
  // magnitude of its largest coordinate alone, which the doubles' zoom
  // between the ends' nearest doubles gives to a double's precision, at a
  // small part of the cost of the wide zoom's exact windows over a million
  // frames.
  const engine::Zoom nearest{engine::double_window(zoom.start), engine::double_window(zoom.end),
                             zoom.frame_count, zoom.ease};
  for (int frame = 0; frame < zoom.frame_count; ++frame) {
    const engine::Window window = engine::zoom_window(nearest, frame);
    if (engine::precision_needed(engine::wide_window(window), columns, rows) !=
        engine::Precision::beyond)
      continue;
    return "the zoom goes deeper than four doubles, the widest numbers here, tell pixels apart "
           "at frame " +
           std::to_string(frame) + " of 0 to " + std::to_string(zoom.frame_count - 1) + " (XSIDE " +
           number_text(window.xside) + ", YSIDE " + number_text(window.yside) + " over " +
           std::to_string(columns) + "x" + std::to_string(rows) +
           "); end on a wider window or use a smaller size";
  }
  return "";
}

int frame_rotation(int rotate, int cycle_steps, int frame, int frame_count) {
  const long long steps = (long long)frame * cycle_steps / frame_count;
  return int((rotate + steps) % engine::cycle_ring_size);
}
