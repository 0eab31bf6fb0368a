// SPDX-License-Identifier: GPL-3.0-or-later
// The tables' entries looked up and told as text.
#include "cli/optiontable.h"

#include <cstdlib>

const IntegerOption& integer_option(std::string_view name) {
  for (const IntegerOption& option : integer_options)
    if (name == option.name) return option;
  std::abort();
}

std::string range_text(const Range& range) {
  return std::to_string(range.lowest) + " to " + std::to_string(range.highest);
}

std::string ranges_text(const IntegerOption& option) {
  std::string text;
  for (const Range& range : option.ranges) {
    if (range.unit == nullptr) break;
    if (!text.empty()) text += ", ";
    text += range_text(range) + range.unit;
  }
  return text;
}

std::string letters_text() {
  return std::string(1, engine::catalogue[0].letter) + " to " +
         engine::catalogue[engine::formula_count - 1].letter;
}
