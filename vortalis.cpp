// VORTALIS: Newton's-method fractals in 256 colours.
#include <cstdio>
#include <cstring>

#include "flow/program.h"
#include "packaging/licence_notice.h"
#include "packaging/window_icon.h"
#include "platform/sdl/arguments.h"
#include "platform/sdl/frontend.h"

namespace {

const char usage[] =
    "Usage: vortalis [--scaling=sharp|whole|smooth] [g]\n"
    "Draws Newton's-method fractals in 256 colours, in a window.\n"
    "\n"
    "  g          read pixels through the video BIOS when saving (also G, -g, /g)\n"
    "  --scaling=sharp   enlarge by whole factors, then smoothly to fit (the default)\n"
    "  --scaling=whole   whole factors only, with black borders\n"
    "  --scaling=smooth  scale smoothly to fit\n"
    "  -h, --help        show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Keys: the menus say which; after a picture, ENTER cycles the colours,\n"
    "TAB saves the picture as newton01.gif to newton09.gif in the current\n"
    "directory, any other key shows its parameters. Alt+Enter toggles fullscreen.\n";

}  // namespace

int main(int argc, char** argv) {
  pc::sdl::WindowArguments arguments = pc::sdl::take_window_arguments(argc, argv);
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "vortalis: %s\nTry 'vortalis --help'.\n", arguments.error.c_str());
    return 2;
  }
  const int count = int(arguments.program.size()) - 1;
  char** program_argv = arguments.program.data();
  const char* first = count > 1 ? program_argv[1] : "";
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (std::strcmp(first, "--version") == 0) {
    std::printf("vortalis %s\n%s", VORTALIS_VERSION, licence_notice);
    return 0;
  }
  const pc::sdl::WindowOptions options{"VORTALIS", arguments.scaling, &window_icon};
  return pc::sdl::run(options, [&] { return run_program(count, program_argv); });
}
