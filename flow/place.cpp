// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/private/place.h"

#include "core/state.h"

Recorded place_in_force() {
  const engine::WideWindow window = engine::canonical(window_in_force());
  return {state.choice,
          engine::scheme_of(state.colorflag),
          state.invflag != 0,
          {window.xcorner, window.xside, window.ycorner, window.yside},
          0,
          state.xres,
          state.yres};
}
