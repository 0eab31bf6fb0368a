// The window's options. Everything that is not one of them goes to the
// program in its order, so `vortalis --scaling=whole g` still selects the
// program's switch.
#include "platform/sdl/arguments.h"

#include <string_view>

namespace pc::sdl {

namespace {
constexpr std::string_view scaling_option = "--scaling";
}

WindowArguments take_window_arguments(int argc, char** argv) {
  WindowArguments out;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::string_view value;
    if (i > 0 && argument == scaling_option) {
      if (i + 1 == argc) {
        out.error = "--scaling needs one of sharp, whole, smooth";
        break;
      }
      value = argv[++i];
    } else if (i > 0 && argument.substr(0, scaling_option.size() + 1) == "--scaling=") {
      value = argument.substr(scaling_option.size() + 1);
    } else {
      out.program.push_back(argv[i]);
      continue;
    }
    if (const auto scaling = output::scaling_named(value)) {
      out.scaling = *scaling;
    } else {
      out.error = "unknown scaling '" + std::string(value) + "' (sharp, whole or smooth)";
      break;
    }
  }
  out.program.push_back(nullptr);
  return out;
}

}  // namespace pc::sdl
