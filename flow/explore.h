// SPDX-License-Identifier: GPL-3.0-or-later
// The review step's mouse: going into the finished or stopped picture and
// back out of it.
#pragma once

// Waits for the first key of the review step and returns it, as getch does
// (a key that stopped the picture comes back at once, a function key's 0
// first). Until it comes, the mouse explores the picture: a box dragged
// with the left button becomes the new window, the wheel glides in and out
// around the pointer, dragging with the middle button (or Shift and the left
// button) pans, and the right button and the back and forward buttons go
// through the windows seen. Each new window is the exact picture of the
// formula, scheme and inversion in force, in the number type that its
// window needs, which is left in state.window (exactly) and in
// state.xcorner, xside, ycorner and yside (the nearest doubles) for the
// report and the save.
int explore_until_key();
