// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a zoom's stills: a file name with one frame number in it, as
// printf writes an int (%d, %5d, %05d), and %% for a percent sign.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why `pattern` names no stills ("" when it does): no frame number or more
// than one, another conversion, or the number in a directory's name.
std::string still_pattern_problem(const std::string& pattern);

// The name of frame `frame` (0 or more), directories and all.
std::string still_name(const std::string& pattern, int frame);

// The frame whose still `pattern` names `name`, if any.
std::optional<int> still_frame(const std::string& pattern, std::string_view name);

// What the stills' names of `pattern` have in common whatever the width of
// its frame number: the text before it and after it. Patterns of different
// keys never name the same file for the same frame.
std::string still_pattern_key(const std::string& pattern);
