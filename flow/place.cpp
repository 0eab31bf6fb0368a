// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/private/place.h"

#include "core/state.h"

// Everything is read from state at the call, so a new window must be set there first.
Recorded place_in_force() {
  return {state.choice,
          engine::scheme_of(state.colorflag),
          state.invflag != 0,
          recorded_window(window_in_force(), state.xres, state.yres),
          0,
          state.steps,
          state.xres,
          state.yres};
}
