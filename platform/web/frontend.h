// SPDX-License-Identifier: GPL-3.0-or-later
// The web front-end: the machine in a page, with keyboard, mouse, speaker
// and blinking text, as the browser build runs it.
#pragma once

#include <functional>
#include <string>

namespace pc::web {

// Shows the machine in the page's canvas `#screen` (laid out in its
// container `#screen-area`) and starts `program` on a machine with the
// standard adapter. Returns once the program has ended where it runs on
// the page's thread, at once where it has a thread of its own. The page
// goes on showing the machine's last screen after the program's end.
void start(std::function<int()> program);

// The line beside the canvas says `text` until the program's title takes
// its place.
void show_caption(const std::string& text);

// The page's address shows `query` (after its "?") in place of its own,
// without loading anything, so that a copy of it opens the same; from any
// thread.
void show_address(const std::string& query);

}  // namespace pc::web
