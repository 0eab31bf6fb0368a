// SPDX-License-Identifier: GPL-3.0-or-later
// The tables' entries looked up and told as text.
#include "cli/optiontable.h"

#include <cstdlib>
#include <cstring>

namespace {

// Whether `text` ends in `suffix` (in lower case), in any case.
bool ends_with(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Without this the unsigned index below would wrap round for a name shorter than the suffix.
  if (text.size() < n) return false;
  for (size_t k = 0; k < n; ++k) {
    char c = text[text.size() - n + k];
    // Only the name is folded, so the table's extensions must be in lower case to match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[k]) return false;
  }
  return true;
}

}  // namespace

// "film.MP4" gives Format::mp4; a name with no listed extension gives nullopt.
std::optional<Format> format_of(const std::string& name) {
  for (const FormatInfo& info : formats)
    if (ends_with(name, info.extension)) return info.format;
  return std::nullopt;
}

const IntegerOption& integer_option(std::string_view name) {
  for (const IntegerOption& option : integer_options)
    if (name == option.name) return option;
  // A name not in the table ends the program: callers must spell it as there, dashes included.
  std::abort();
}

std::string range_text(const Range& range) {
  return std::to_string(range.lowest) + " to " + std::to_string(range.highest);
}

std::string ranges_text(const IntegerOption& option) {
  std::string text;
  for (const Range& range : option.ranges) {
    // An option with one range leaves the second zeroed, and its null unit ends the list; a range
    // without words has "" instead.
    if (range.unit == nullptr) break;
    if (!text.empty()) text += ", ";
    text += range_text(range) + range.unit;
  }
  return text;
}

std::string letters_text() {
  // Reads only the first and last entries, so it relies on the catalogue's order.
  return std::string(1, engine::catalogue[0].letter) + " to " +
         engine::catalogue[engine::formula_count - 1].letter;
}
