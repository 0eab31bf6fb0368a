// SPDX-License-Identifier: GPL-3.0-or-later
// Xlib through SDL's window information. Xlib is included here only: its
// macros (None, Bool, Status, True, False) stay out of the front-end.
#include "platform/sdl/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace pc::sdl {

namespace {
// Finds the X display and window behind an SDL window and works on them directly, past SDL's own
// record. The two window functions first ask SDL which system is in use and do nothing elsewhere.
// The error handler is one for the whole process and passes what it does not swallow to the one
// kept here.
XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return previous_handler ? previous_handler(display, error) : 0;
}
}  // namespace

std::optional<WindowSize> real_window_size(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the structure's layout, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0)
    return std::nullopt;
  return WindowSize{attributes.width, attributes.height};
}

void write_utf8_title(SDL_Window* window, const std::string& title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  // Xlib only queues the change; the flush sends it now.
  XFlush(display);
}

void pass_over_vanished_window_errors() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return;
  XErrorHandler before = XSetErrorHandler(on_x_error);
  // A second call gets on_x_error itself back; keeping that would make the handler call itself
  // without end.
  if (before != on_x_error) previous_handler = before;
}

}  // namespace pc::sdl
