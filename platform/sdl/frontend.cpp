// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 front-end. The window, its events and the drawing run on the
// process's main thread, as SDL wants (private/display.h,
// private/window_loop.h); the program runs on a thread of its own through
// pc::run (private/program_thread.h), and the two meet at the machine
// (under its lock) and at the host (private/host.h), whose waits the main
// thread ends by pressing keys or by the window being closed. The sound
// (private/sound.h) comes from SDL's audio thread.
#include "platform/sdl/frontend.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/sdl/private/display.h"
#include "platform/sdl/private/host.h"
#include "platform/sdl/private/program_thread.h"
#include "platform/sdl/private/sound.h"
#include "platform/sdl/private/window_loop.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/x11.h"

namespace pc::sdl {

namespace {

// The name of the installed desktop entry (packaging/).
constexpr const char* desktop_id = "io.github.vortalis.Vortalis";

// SDL with the window's hints and its video on; false, having said so,
// where there is no display.
bool start_video(const char* title) {
  SDL_SetHint(SDL_HINT_APP_NAME, title);
  // The window's class is the desktop entry's name, so that desktops show
  // the installed icon and name for it.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", desktop_id, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", desktop_id, 0);
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Only a real display will do: left to itself SDL settles for its
  // offscreen driver and runs with no window to see. Wayland is not tried
  // without a runtime directory, where it cannot connect and says so.
  if (!SDL_getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                SDL_getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fputs("vortalis: no display found; run it on a desktop, or under xvfb-run for testing\n",
               stderr);
    return false;
  }
  pass_over_vanished_window_errors();
  return true;
}

// The text screen's last contents, in the terminal the window came from.
void print_farewell(const Machine& machine) {
  const std::string farewell = text_screen_utf8(machine);
  std::fwrite(farewell.data(), 1, farewell.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int run(const WindowOptions& options, const std::function<int()>& program) {
  if (!start_video(options.title)) return 1;
  auto display = std::make_unique<WindowDisplay>();
  if (!display->open(options)) {
    std::fprintf(stderr, "vortalis: cannot open a window (%s)\n", SDL_GetError());
    display.reset();
    SDL_Quit();
    return 1;
  }
  Machine machine;
  WindowHost host(machine);
  Sound sound(host);
  sound.open();
  SDL_StartTextInput();

  int status = 0;
  {
    ProgramThread program_thread(machine, host, program);
    WindowLoop loop(*display, machine, host, options.title);
    while (!program_thread.finished()) {
      loop.take_events();
      if (!loop.closed() && !program_thread.finished()) loop.show_frame();
    }
    status = program_thread.join();
  }

  sound.close();
  display.reset();
  SDL_Quit();
  print_farewell(machine);
  return status;
}

}  // namespace pc::sdl
