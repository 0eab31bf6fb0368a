// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own command-line options, taken out of the arguments before
// the program sees them, so that the program's switch (its first argument)
// stays where it looks for it.
#pragma once

#include <string>
#include <vector>

#include "platform/output/layout.h"

namespace pc::sdl {

struct WindowArguments {
  // What was asked for: the program in its window, or a text and the end.
  enum class Request { run, help, version };
  Request request = Request::run;
  output::Scaling scaling = output::Scaling::sharp;
  std::vector<char*> program;  // the rest, argv[0] first, ended by nullptr
  std::string error;           // one line on what was wrong, or empty
};

// The options, anywhere and in any order (the last scaling counts):
// `--scaling=MODE` or `--scaling MODE`, `-h` or `--help`, `--version`.
// Any other argument that begins with `--` is a mistyped option and an
// error; every other argument goes to the program in its order.
WindowArguments take_window_arguments(int argc, char** argv);

}  // namespace pc::sdl
