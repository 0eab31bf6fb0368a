// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 front-end: the machine in a resizable window, with keyboard,
// speaker and blinking text, as users run it.
#pragma once

#include <functional>

#include "platform/sdl/window_options.h"

namespace pc::sdl {

// Opens the window, runs `program` on its own thread on a machine with the
// standard adapter, and returns its exit status once it ends or the window
// is closed (0). On the way out the text screen's last contents are written
// to standard output as UTF-8. Without a display it says so on standard
// error and returns 1.
int run(const WindowOptions& options, const std::function<int()>& program);

}  // namespace pc::sdl
