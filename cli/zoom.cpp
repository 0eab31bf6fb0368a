// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom's checks for a film: sides above zero and an end that is not the
// start; and the colour rotation of each frame.
#include "cli/zoom.h"

#include "engine/bigfloat_decimal.h"
#include "engine/palette.h"
#include "record/numbers.h"
#include "record/record.h"

std::string zoom_problem(const engine::WideZoom& zoom) {
  const struct {
    const char* name;
    const engine::BigFloat &from, &to;
  } sides[] = {{"XSIDE", zoom.start.xside, zoom.end.xside},
               {"YSIDE", zoom.start.yside, zoom.end.yside}};
  const engine::BigFloat zero(0.0);
  for (const auto& side : sides)
    if (!(side.from > zero) || !(side.to > zero))
      return std::string("a zoom needs sides above zero: ") + side.name + " goes from " +
             number_text(side.from.to_double()) + " to " + number_text(side.to.to_double());
  // The whole windows are compared, so a pan that keeps both sides but moves a corner still
  // passes.
  if (zoom.start == zoom.end) return "the zoom goes nowhere: its end window is its start window";
  return "";
}

engine::WideWindow frame_window(const engine::WideZoom& zoom, int frame, int columns, int rows) {
  const engine::WideWindow window = engine::zoom_window(zoom, frame);
  // The first and last frames return before any rounding, so the film starts and ends on the
  // windows zoom_window gives for them.
  if (frame <= 0 || frame >= zoom.frame_count - 1 ||
      engine::precision_needed(window, columns, rows) == engine::Precision::doubles)
    return window;
  // The count of decimals comes from this frame's own window, so it can differ from frame to
  // frame.
  const int decimals = engine::report_decimals(window, columns, rows);
  engine::WindowTexts texts;
  for (size_t k = 0; k < texts.size(); ++k)
    texts[k] = engine::fixed_decimal_text(window.*limits[k].field, decimals);
  return engine::read_window(texts);
}

int frame_rotation(int rotate, int cycle_steps, int frame, int frame_count) {
  // Widening before the multiplication keeps the product from overflowing an int. The division
  // truncates and needs a nonzero frame_count: with 200 steps over 100 frames, frame 50 is 100
  // steps on and the last, frame 99, is 198, short of the full 200.
  const long long steps = (long long)frame * cycle_steps / frame_count;
  return int((rotate + steps) % engine::cycle_ring_size);
}
