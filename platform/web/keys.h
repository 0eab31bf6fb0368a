// SPDX-License-Identifier: GPL-3.0-or-later
// The PC keyboard as a page's key events make it: the browser's keydown
// events translated once into the key codes the program reads.
//
// Characters come from the text the browser reports for the key (the
// event's `key`, one character), so that every keyboard layout types what
// its keys show; keys that type no character (ENTER, TAB, ESC, BACKSPACE,
// the function and cursor keys) come by their names, the latter as 0
// followed by the PC scan code. The keypad's cursor keys with Num Lock off
// are reported by the browser under the cursor keys' names, as on a PC.
#pragma once

#include <string_view>

#include "platform/machine.h"

namespace pc::web {

struct Modifiers {
  bool ctrl = false, alt = false, meta = false;
};

// A keydown event (repeats too): `key` as the browser reports it, UTF-8.
// A key with Ctrl alone or with Meta is the browser's (its shortcuts), and
// translates to nothing; Ctrl with Alt is AltGr on some systems and types.
// Alt+Enter is the page's own: fullscreen.
KeyPress translate_key(std::string_view key, Modifiers modifiers);

}  // namespace pc::web
