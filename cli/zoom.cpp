// The zoom's checks for a film: sides above zero, an end that is not the
// start, and every frame's lines told apart by the doubles; and the colour
// rotation of each frame.
#include "cli/zoom.h"

#include "cli/options.h"
#include "engine/palette.h"

std::string zoom_problem(const engine::Zoom& zoom) {
  const struct {
    const char* name;
    double from, to;
  } sides[] = {{"XSIDE", zoom.start.xside, zoom.end.xside},
               {"YSIDE", zoom.start.yside, zoom.end.yside}};
  for (const auto& side : sides)
    if (!(side.from > 0) || !(side.to > 0))
      return std::string("a zoom needs sides above zero: ") + side.name + " goes from " +
             number_text(side.from) + " to " + number_text(side.to);
  const engine::Window &start = zoom.start, &end = zoom.end;
  if (start.xcorner == end.xcorner && start.xside == end.xside && start.ycorner == end.ycorner &&
      start.yside == end.yside)
    return "the zoom goes nowhere: its end window is its start window";
  return "";
}

std::string resolution_problem(const engine::Zoom& zoom, int columns, int rows) {
  for (int frame = 0; frame < zoom.frame_count; ++frame) {
    const engine::Window window = engine::zoom_window(zoom, frame);
    const int column = engine::first_repeated_start(window.xcorner, window.xside, columns);
    const int row = engine::first_repeated_start(window.ycorner, window.yside, rows);
    if (column < 0 && row < 0) continue;
    const bool across = column >= 0;
    return "the zoom passes the resolution of a double at frame " + std::to_string(frame) +
           " of 0 to " + std::to_string(zoom.frame_count - 1) + ": " +
           (across ? "columns " : "rows ") + std::to_string(across ? column : row) + " and " +
           std::to_string((across ? column : row) + 1) + " get the same " +
           (across ? "real" : "imaginary") + " part (" +
           (across ? "XSIDE " + number_text(window.xside) + " at XCORNER " +
                         number_text(window.xcorner)
                   : "YSIDE " + number_text(window.yside) + " at YCORNER " +
                         number_text(window.ycorner)) +
           "); end on a wider window or use a smaller size";
  }
  return "";
}

int frame_rotation(int rotate, int cycle_steps, int frame, int frame_count) {
  const long long steps = (long long)frame * cycle_steps / frame_count;
  return int((rotate + steps) % engine::cycle_ring_size);
}
