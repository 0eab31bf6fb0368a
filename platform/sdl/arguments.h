// The window's own command-line option, taken out of the arguments before
// the program sees them, so that the program's switch (its first argument)
// stays where it looks for it.
#pragma once

#include <string>
#include <vector>

#include "platform/output/layout.h"

namespace pc::sdl {

struct WindowArguments {
  output::Scaling scaling = output::Scaling::sharp;
  std::vector<char*> program;  // the rest, argv[0] first, ended by nullptr
  std::string error;           // what was wrong with the option, or empty
};

// `--scaling=MODE` or `--scaling MODE`, anywhere; the last one counts.
WindowArguments take_window_arguments(int argc, char** argv);

}  // namespace pc::sdl
