// SPDX-License-Identifier: GPL-3.0-or-later
// What only the X server can say about the window, for the front-end to
// check SDL's own idea against. Elsewhere (Wayland, the console) these do
// nothing.
#pragma once

#include <optional>
#include <string>

struct SDL_Window;

namespace pc::sdl {

struct WindowSize {
  int width, height;
  bool operator==(const WindowSize&) const = default;
};

// The size that `window` really has on the X server, or nothing when it is
// not an X window. SDL takes a fullscreen request as done at once; without a
// window manager to carry it out the window keeps its size.
std::optional<WindowSize> real_window_size(SDL_Window* window);

// Writes `title` (UTF-8) as the window's _NET_WM_NAME, which window
// managers show. SDL writes that property only where the process's
// character type is UTF-8, and a process starts in the C locale, where a
// title with "—" or "×" would leave it as it was.
void write_utf8_title(SDL_Window* window, const std::string& title);

// From now on an X error about a window or drawable that no longer exists
// (as when a window manager takes its frame away while the window closes)
// is passed over instead of ending the process; other errors still go to
// the handler that was there before.
void pass_over_vanished_window_errors();

}  // namespace pc::sdl
