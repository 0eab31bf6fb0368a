// SPDX-License-Identifier: GPL-3.0-or-later
// The PC keyboard as the window's key events make it: SDL events translated
// once into the key codes the program reads.
//
// Characters come from text input, so that every keyboard layout types what
// its keys show, as their code page 437 codes; keys that type no character
// (ENTER, TAB, ESC, BACKSPACE, the function and cursor keys) come from key
// presses, the latter as 0 followed by the PC scan code.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace pc::sdl {

// A key press (`repeat` presses too) with the modifiers held.
KeyPress translate_key(SDL_Keycode key, uint16_t modifiers);

// The code page 437 code of the one character that text input `utf8` types
// (printable ASCII, or the letters and signs of codes 128 to 255), or 0 when
// it is no such character. The control codes' graphic symbols (such as the
// arrow shown for ESC) give 0: those codes come from their keys.
uint8_t translate_text(std::string_view utf8);

}  // namespace pc::sdl
