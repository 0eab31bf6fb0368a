// SPDX-License-Identifier: GPL-3.0-or-later
// What the window leaves in the terminal it was started from: the text
// screen as it stood when the program ended, so that a farewell stays
// readable after the window has gone. Nothing here needs SDL.
#pragma once

#include <string>

#include "platform/machine.h"

namespace pc::sdl {

// The text screen as UTF-8 lines: every row from the top down to the last
// that holds a character or that the cursor has left (so the blank lines
// that a program printed before and after its text stay), each without its
// trailing blanks. A graphics screen leaves nothing.
std::string text_screen_utf8(const Machine& machine);

}  // namespace pc::sdl
