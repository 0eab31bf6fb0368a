// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/state.h"

ProgramState state;

engine::WideWindow window_in_force() {
  const engine::Window nearest = engine::double_window(state.window);
  // The comparison is exact: a change to any one of the four doubles sets the whole deep window
  // aside.
  if (nearest.xcorner == state.xcorner && nearest.xside == state.xside &&
      nearest.ycorner == state.ycorner && nearest.yside == state.yside)
    return state.window;
  return engine::wide_window({state.xcorner, state.xside, state.ycorner, state.yside});
}

void set_window(const engine::WideWindow& window) {
  state.window = window;
  // Taking the doubles from the same conversion that window_in_force compares against keeps the
  // two in step.
  const engine::Window nearest = engine::double_window(state.window);
  state.xcorner = nearest.xcorner;
  state.xside = nearest.xside;
  state.ycorner = nearest.ycorner;
  state.yside = nearest.yside;
}
