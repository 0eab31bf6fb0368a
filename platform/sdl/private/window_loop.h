// SPDX-License-Identifier: GPL-3.0-or-later
// The main thread's loop: the window's events in, one small handler for
// each kind, and the machine's frames out. Each frame takes from the
// machine only what may have changed (platform/output/picture.h) and shows
// it when something did; keys and the mouse go to the machine, and the host
// hears of them and of each frame gone by.
#pragma once

#include <SDL.h>

#include <chrono>

#include "platform/machine.h"
#include "platform/output/picture.h"
#include "platform/sdl/private/display.h"
#include "platform/sdl/private/host.h"

namespace pc::sdl {

class WindowLoop {
 public:
  WindowLoop(WindowDisplay& display, Machine& machine, WindowHost& host, const char* name)
      : display_(display),
        name_(name),
        machine_(machine),
        host_(host),
        started_(Clock::now()),
        refresh_interval_(std::chrono::microseconds(1'000'000 / display.refresh_hz())) {}

  bool closed() const { return closed_; }

  // Handles every event that is waiting; once the window is closed, waits a
  // little for one first, as nothing is drawn any more.
  void take_events();

  // Shows the machine's screen, unless that would show what is already
  // shown, and tells the program that a frame has gone by; then waits out
  // the rest of the display's refresh where presentation did not.
  void show_frame();

 private:
  void handle(const SDL_Event& event);

  // The window is closed: it goes at once, and the program ends at its next
  // wait.
  void close();

  void key(const SDL_KeyboardEvent& event);

  void mouse_button(const SDL_MouseButtonEvent& event);

  void window_event(const SDL_WindowEvent& event);

  // The mouse to the driver: the pixel under the pointer, the shift keys as
  // held. The pointer shows where it is over a pixel of a picture.
  void point_at(int x, int y);

  // The shift keys as SDL holds them, to the machine.
  void keys_to_machine(SDL_Keymod mod);

  // The pointer for where it is and what the program says: the busy one
  // anywhere, the cross over a picture, else none.
  void update_pointer();

  // A new screen under a pointer that stays where it is: it points at a
  // pixel of the new screen, or at none.
  void new_screen_under_pointer();

  WindowDisplay& display_;
  const char* const name_;  // the window's own title, before the program's
  Machine& machine_;
  WindowHost& host_;
  const Clock::time_point started_;
  const std::chrono::microseconds refresh_interval_;
  bool closed_ = false;
  bool redraw_ = true;  // all of the screen, at the next frame
  output::Frame frame_;
  output::BlinkPhase shown_blink_{};
  int shown_width_ = -1, shown_height_ = -1;
  bool over_picture_ = false;  // the pointer over a pixel of the screen
  float wheel_parts_ = 0;
};

}  // namespace pc::sdl
