// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as a picture's record and vortalis-render's command line write
// and read them: a double as the shortest text that reads back as the same
// double, and numbers read strictly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/bigfloat.h"
#include "engine/wide_window.h"
#include "record/result.h"

// The significant digits a window value may have.
inline constexpr int most_window_digits = 1000;

// A double as the shortest text that reads back as the same double.
std::string number_text(double value);

// "640x480"
std::string size_text(int width, int height);

// The digits of a decimal number's mantissa from its first that is not 0.
int significant_digits(std::string_view text);

// Whether `text` is one or more digits and nothing else.
bool is_digits(std::string_view text);

// A whole number of digits only within `low` to `high`; nullopt when it is
// none, with `out_of_range` set when it is a number (a negative one too).
std::optional<int> read_integer(std::string_view text, int low, int high, bool& out_of_range);

// A decimal number read whole into a double; the problem names it, and the
// caller says what it was for.
Result<double> read_double(const std::string& text);

// A window value read whole at the precision of its digits, every digit
// carried; the problem names it, and the caller says what it was for.
Result<engine::BigFloat> read_window_value(const std::string& text);

// The doubles nearest to four window values that read_window_value reads.
engine::Window nearest_window(const engine::WindowTexts& texts);
