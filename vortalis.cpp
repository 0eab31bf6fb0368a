// SPDX-License-Identifier: GPL-3.0-or-later
// VORTALIS: Newton's-method fractals in 256 colours.
#include <cstdio>
#include <string>

#include "flow/desktop/door.h"
#include "flow/program.h"
#include "packaging/licence_notice.h"
#include "packaging/window_icon.h"
#include "platform/sdl/arguments.h"
#include "platform/sdl/frontend.h"

namespace {

// Adjacent literals join into one string, so each line of the text carries its own \n. It is
// printed with fputs, not as a format, so a percent sign here would need no doubling. The limits
// and defaults it quotes, such as 16 to 65536 steps, are written out by hand: a change to them
// elsewhere has to be repeated here.
const char usage[] =
    "Usage: vortalis [--scaling=sharp|whole|smooth] [--from PICTURE.png] [--steps N] [g]\n"
    "Draws Newton's-method fractals in 256 colours, in a window.\n"
    "\n"
    "  g                  read pixels through the video BIOS when saving (also G, -g, /g)\n"
    "  --scaling=MODE     how the screen is scaled to the window (or --scaling MODE):\n"
    "      sharp          enlarge by whole factors, then smoothly to fit (the default)\n"
    "      whole          whole factors only, with black borders\n"
    "      smooth         scale smoothly to fit\n"
    "  --from PICTURE.png once the graphics mode is chosen, start at the picture\n"
    "                     recorded in a PNG file that vortalis (Ctrl+click) or\n"
    "                     vortalis-render made: its formula, colours, inversion and\n"
    "                     window, at any depth (also --from=PICTURE.png)\n"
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
    "  Ctrl+wheel                      the same, ten notches at a time\n"
    "  middle button, or Shift+left,   pan\n"
    "    dragged\n"
    "  right or back button            back through the last 256 windows\n"
    "  forward button                  forward again\n"
    "  Ctrl+left click                 keep the place: the picture on the screen as\n"
    "                                  vortalis-001.png (the first free number) with\n"
    "                                  its record, for --from here and in vortalis-render\n"
    "  left click on the parameters,   go back to exploring the picture, with its\n"
    "    or on the cycling colours     windows seen\n"
    "The window's title tells the formula, the magnification against its default\n"
    "window and the numbers that draw it; the progress of a slow picture; that a\n"
    "fifth of its pixels took every step; and where a zoom can go no further.\n"
    "Zooming goes on past the doubles (a side of about 2e-9 at 640 x 480) by\n"
    "perturbation, without end: each pixel a difference in doubles from one\n"
    "reference in as many bits as the depth asks; slower there, as the pixels\n"
    "take more steps (which --steps lets them).\n";

// Hands back the exit status as well as printing, so that main can report and leave in one
// statement. The 2 tells a refused start from the 0 of --help and --version.
int refuse(const std::string& problem) {
  std::fprintf(stderr, "vortalis: %s\n", problem.c_str());
  return 2;
}

}  // namespace

// The command line is taken apart in two passes: the door's options come out first, the window's
// are read from what that leaves, and the remainder goes to run_program. A refusal in either pass
// comes before help is considered, so a bad door option beside --help ends with status 2.
int main(int argc, char** argv) {
  using Request = pc::sdl::WindowArguments::Request;
  DoorOptions door = take_door_options(argc, argv);
  if (!door.error.empty()) return refuse(door.error);
  // The count is one less than the list's size, since the last entry closes the list as argv's
  // null pointer does: three entries give a count of 2.
  pc::sdl::WindowArguments arguments =
      pc::sdl::take_window_arguments(int(door.rest.size()) - 1, door.rest.data());
  if (!arguments.error.empty()) return refuse(arguments.error);
  // Help and version are answered before desktop_doorway is called, so a failure there cannot keep
  // them from being shown.
  if (arguments.request == Request::help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (arguments.request == Request::version) {
    std::printf("vortalis %s\n%s", VORTALIS_VERSION, licence_notice);
    return 0;
  }
  const Result<Doorway> doorway = desktop_doorway(door);
  if (!doorway) return refuse(doorway.problem().text);
  const int count = int(arguments.program.size()) - 1;
  // This points into the vector's own storage, so arguments.program must not grow or be reassigned
  // from here on.
  char** program_argv = arguments.program.data();
  const pc::sdl::WindowOptions options{"VORTALIS", arguments.scaling, &window_icon};
  // The lambda captures by reference, which relies on run calling it before main returns and its
  // locals go.
  return pc::sdl::run(options, [&] { return run_program(count, program_argv, *doorway); });
}
