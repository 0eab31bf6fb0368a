// SPDX-License-Identifier: GPL-3.0-or-later
// The review step's mouse: going into the finished or stopped picture and
// back out of it.
#pragma once

#include <memory>

#include "flow/doorway.h"

namespace exploration {
struct Explorer;
}

// The exploration of one pass's picture, from the picture's end to the
// pass's: the windows seen stay with it while the report or the colour
// cycling has the screen, so that exploring goes on from them.
class Exploration {
 public:
  // From the window in force; `doorway` keeps and hears of the places.
  explicit Exploration(const Doorway& doorway);
  ~Exploration();
  Exploration(const Exploration&) = delete;
  Exploration& operator=(const Exploration&) = delete;

  // Waits for the first key of the review step and returns it, as getch
  // does (a key that stopped the picture comes back at once, a function
  // key's 0 first). Until it comes, the mouse explores the picture: a box
  // dragged with the left button becomes the new window, the wheel glides
  // in and out around the pointer (ten notches at a time with Ctrl),
  // dragging with the middle button (or Shift and the left button) pans,
  // the right button and the back and forward buttons go through the
  // windows seen, and Ctrl with a click of the left button keeps the
  // picture (Doorway::keep). Each new window is the exact picture of the
  // formula, scheme and inversion in force, in the number type that its
  // window needs, which is left in state.window (exactly) and in
  // state.xcorner, xside, ycorner and yside (the nearest doubles) for the
  // report and the save.
  int until_key();

 private:
  std::unique_ptr<exploration::Explorer> explorer_;
};
