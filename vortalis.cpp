// SPDX-License-Identifier: GPL-3.0-or-later
// VORTALIS: Newton's-method fractals in 256 colours.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/program.h"
#include "packaging/licence_notice.h"
#include "packaging/window_icon.h"
#include "platform/sdl/arguments.h"
#include "platform/sdl/frontend.h"

namespace {

const char usage[] =
    "Usage: vortalis [--scaling=sharp|whole|smooth] [--steps N] [g]\n"
    "Draws Newton's-method fractals in 256 colours, in a window.\n"
    "\n"
    "  g                  read pixels through the video BIOS when saving (also G, -g, /g)\n"
    "  --scaling=MODE     how the screen is scaled to the window (or --scaling MODE):\n"
    "      sharp          enlarge by whole factors, then smoothly to fit (the default)\n"
    "      whole          whole factors only, with black borders\n"
    "      smooth         scale smoothly to fit\n"
    "  --steps N          the most updates a pixel makes, 16 to 65536 (or --steps=N;\n"
    "                     256, the default, as the pictures have always been): a pixel\n"
    "                     that converges later is coloured by its step, one that never\n"
    "                     converges as at 256\n"
    "  -h, --help         show this text and exit\n"
    "  --version          show the version and exit\n"
    "Any other argument that begins with -- is refused.\n"
    "\n"
    "Keys: the menus say which; after a picture, ENTER cycles the colours,\n"
    "TAB saves the picture as newton01.gif to newton09.gif in the current\n"
    "directory, any other key shows its parameters. Alt+Enter toggles fullscreen.\n"
    "\n"
    "Mouse, once a picture is finished or stopped and until the next key:\n"
    "  left button, dragged            a box; let go, its window is drawn\n"
    "  wheel                           zoom in or out about the pointer, gliding\n"
    "  middle button, or Shift+left,   pan\n"
    "    dragged\n"
    "  right or back button            back through the last 256 windows\n"
    "  forward button                  forward again\n"
    "Zooming goes on past the doubles (a side of about 2e-9 at 640 x 480) in\n"
    "two, three and four doubles, and past a side of about 3e-53 in binary\n"
    "numbers of as many bits as the depth asks, without end: slower there, as\n"
    "the pixels take more steps (which --steps lets them) and each step wider\n"
    "numbers.\n";

constexpr std::string_view steps_option = "--steps";
static_assert(engine::least_step_limit == 16 && engine::most_step_limit == 65536 &&
                  engine::step_limit == 256,
              "as the help and the messages say");

// `--steps N` or `--steps=N`, anywhere, taken out of `arguments` into
// `steps`; the mistake, or "".
std::string take_steps(std::vector<char*>& arguments, int& steps) {
  const std::string needs = "--steps needs a number, 16 to 65536";
  std::vector<char*> rest;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::string_view value;
    if (i > 0 && argument == steps_option) {
      if (i + 1 == arguments.size()) return needs;
      value = arguments[++i];
    } else if (i > 0 && argument.substr(0, steps_option.size() + 1) == "--steps=") {
      value = argument.substr(steps_option.size() + 1);
    } else {
      rest.push_back(arguments[i]);
      continue;
    }
    const std::optional<int> limit = step_limit_of(value);
    if (!limit) return needs + ", not '" + std::string(value) + "'";
    steps = *limit;
  }
  arguments = rest;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  using Request = pc::sdl::WindowArguments::Request;
  std::vector<char*> given(argv, argv + argc);
  RunSettings settings;
  if (const std::string mistake = take_steps(given, settings.steps); !mistake.empty()) {
    std::fprintf(stderr, "vortalis: %s\n", mistake.c_str());
    return 2;
  }
  pc::sdl::WindowArguments arguments =
      pc::sdl::take_window_arguments(int(given.size()), given.data());
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "vortalis: %s\n", arguments.error.c_str());
    return 2;
  }
  if (arguments.request == Request::help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (arguments.request == Request::version) {
    std::printf("vortalis %s\n%s", VORTALIS_VERSION, licence_notice);
    return 0;
  }
  const int count = int(arguments.program.size()) - 1;
  char** program_argv = arguments.program.data();
  const pc::sdl::WindowOptions options{"VORTALIS", arguments.scaling, &window_icon};
  return pc::sdl::run(options, [&] { return run_program(count, program_argv, settings); });
}
