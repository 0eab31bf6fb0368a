// SPDX-License-Identifier: GPL-3.0-or-later
// One pass over the pattern serves both: it reads each conversion and
// either checks it or writes it.
#include "cli/stillnames.h"

#include <string_view>

namespace {

constexpr int widest_number = 9;

struct Reading {
  std::string name;        // the pattern with the frame number written in
  int numbers = 0;         // %d conversions
  bool wrong = false;      // a conversion that is none of ours
  size_t last_number = 0;  // where the last %d began
};

Reading read_pattern(std::string_view pattern, int frame) {
  Reading reading;
  for (size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != '%') {
      reading.name += pattern[at];
      continue;
    }
    if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
      reading.name += '%';
      ++at;
      continue;
    }
    const size_t start = at++;
    const bool zeros = at < pattern.size() && pattern[at] == '0';
    if (zeros) ++at;
    // One zero flag, then a width that begins with a digit 1 to 9.
    if (at < pattern.size() && pattern[at] == '0') {
      reading.wrong = true;
      return reading;
    }
    int width = 0;
    while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9' &&
           width <= widest_number)
      width = width * 10 + (pattern[at++] - '0');
    if (at >= pattern.size() || pattern[at] != 'd' || width > widest_number) {
      reading.wrong = true;
      return reading;
    }
    std::string number = std::to_string(frame);
    if (int(number.size()) < width)
      number.insert(0, size_t(width) - number.size(), zeros ? '0' : ' ');
    reading.name += number;
    ++reading.numbers;
    reading.last_number = start;
  }
  return reading;
}

}  // namespace

std::string still_pattern_problem(const std::string& pattern) {
  const Reading reading = read_pattern(pattern, 0);
  if (reading.wrong || reading.numbers != 1)
    return "the name '" + pattern +
           "' needs one frame number, such as %d or %05d, and no other % but %% for a percent sign";
  const size_t slash = pattern.rfind('/');
  if (slash != std::string::npos && slash > reading.last_number)
    return "the frame number of '" + pattern + "' must be in the file's name, not its directory's";
  return "";
}

std::string still_name(const std::string& pattern, int frame) {
  return read_pattern(pattern, frame).name;
}
