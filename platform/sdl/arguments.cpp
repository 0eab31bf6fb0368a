// SPDX-License-Identifier: GPL-3.0-or-later
// The window's options. Everything that is not one of them goes to the
// program in its order, so `vortalis --scaling=whole g` still selects the
// program's switch. Of the rest only `-h` is taken as an option: whatever
// else begins with a single dash (-g, -x) is the program's to look at, and
// its arguments never begin with two.
#include "platform/sdl/arguments.h"

#include <string_view>

namespace pc::sdl {

namespace {
constexpr std::string_view scaling_option = "--scaling";
constexpr std::string_view scaling_with_value = "--scaling=";

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool is_option(std::string_view argument) {
  return argument == "-h" || (argument.size() > 2 && starts_with(argument, "--"));
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

void take_scaling(std::string_view name, WindowArguments& out) {
  if (const auto scaling = output::scaling_named(name))
    out.scaling = *scaling;
  else
    out.error = "unknown scaling " + quoted(name) + " (sharp, whole or smooth)";
}
}  // namespace

WindowArguments take_window_arguments(int argc, char** argv) {
  WindowArguments out;
  for (int i = 0; i < argc && out.error.empty(); ++i) {
    const std::string_view argument = argv[i];
    if (i == 0 || !is_option(argument))
      out.program.push_back(argv[i]);
    else if (argument == "-h" || argument == "--help")
      out.request = WindowArguments::Request::help;
    else if (argument == "--version")
      out.request = WindowArguments::Request::version;
    else if (argument == scaling_option && i + 1 < argc)
      take_scaling(argv[++i], out);
    else if (argument == scaling_option)
      out.error = "--scaling needs one of sharp, whole, smooth";
    else if (starts_with(argument, scaling_with_value))
      take_scaling(argument.substr(scaling_with_value.size()), out);
    else
      out.error = "unknown option " + quoted(argument) + " (see vortalis --help)";
  }
  out.program.push_back(nullptr);
  return out;
}

}  // namespace pc::sdl
