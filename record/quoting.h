// SPDX-License-Identifier: GPL-3.0-or-later
// Outside text as the programs' messages show it. Every name and value
// that a message echoes from the command line or from a file (an output's
// name, a picture's record, an option's value) goes through quoted(), so
// that no file or argument can write a control sequence to the terminal
// (move its cursor, retitle it, clear it) or fill the screen.
#pragma once

#include <string>
#include <string_view>

// `text` in single quotes, cut after about a line's worth of characters
// with "..." before the closing quote. Inside the quotes a backslash and a
// quote are escaped (\\, \'), and so is every control character (\n, \t,
// \r, else \xNN), whether of ASCII or of Unicode's C1 range, and every byte
// that is not part of UTF-8; other UTF-8 characters are shown as they are.
std::string quoted(std::string_view text);
