// VORTALIS: Newton's-method fractals in 256 colours.
#include <cstdio>
#include <cstring>

#include "flow/program.h"
#include "platform/sdl/frontend.h"

namespace {

const char usage[] =
    "Usage: vortalis [g]\n"
    "Draws Newton's-method fractals in 256 colours, in a window.\n"
    "\n"
    "  g          read pixels through the video BIOS when saving (also G, -g, /g)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Keys: the menus say which; after a picture, ENTER cycles the colours,\n"
    "TAB saves the picture as newton01.gif to newton09.gif in the current\n"
    "directory, any other key shows its parameters. Alt+Enter toggles fullscreen.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vortalis %s\n", VORTALIS_VERSION);
    return 0;
  }
  return pc::sdl::run("VORTALIS", [&] { return run_program(argc, argv); });
}
