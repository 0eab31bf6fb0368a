// SPDX-License-Identifier: GPL-3.0-or-later
// One pass over the pattern reads its text and its conversion, which then
// serve to check it, to write a frame's name and to read one back.
#include "cli/stillnames.h"

#include "record/quoting.h"

namespace {

constexpr int widest_number = 9;

struct Pattern {
  std::string before, after;  // the text around the frame number
  int width = 0;              // the number's least width
  bool zeros = false;         // padded with zeros, not spaces
  int numbers = 0;            // %d conversions
  bool wrong = false;         // a conversion that is none of ours
  size_t last_number = 0;     // where the last %d began
};

Pattern read_pattern(std::string_view pattern) {
  Pattern read;
  for (size_t at = 0; at < pattern.size(); ++at) {
    std::string& text = read.numbers == 0 ? read.before : read.after;
    if (pattern[at] != '%') {
      text += pattern[at];
      continue;
    }
    if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
      text += '%';
      ++at;
      continue;
    }
    const size_t start = at++;
    read.zeros = at < pattern.size() && pattern[at] == '0';
    if (read.zeros) ++at;
    // One zero flag, then a width that begins with a digit 1 to 9.
    if (at < pattern.size() && pattern[at] == '0') {
      read.wrong = true;
      return read;
    }
    read.width = 0;
    while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9' &&
           read.width <= widest_number)
      read.width = read.width * 10 + (pattern[at++] - '0');
    if (at >= pattern.size() || pattern[at] != 'd' || read.width > widest_number) {
      read.wrong = true;
      return read;
    }
    ++read.numbers;
    read.last_number = start;
  }
  return read;
}

std::string frame_number(const Pattern& pattern, int frame) {
  std::string number = std::to_string(frame);
  if (int(number.size()) < pattern.width)
    number.insert(0, size_t(pattern.width) - number.size(), pattern.zeros ? '0' : ' ');
  return number;
}

}  // namespace

std::string still_pattern_problem(const std::string& pattern) {
  const Pattern read = read_pattern(pattern);
  if (read.wrong || read.numbers != 1)
    return "the name " + quoted(pattern) +
           " needs one frame number, such as %d or %05d, and no other % but %% for a percent sign";
  const size_t slash = pattern.rfind('/');
  if (slash != std::string::npos && slash > read.last_number)
    return "the frame number of " + quoted(pattern) +
           " must be in the file's name, not its directory's";
  return "";
}

std::string still_name(const std::string& pattern, int frame) {
  const Pattern read = read_pattern(pattern);
  return read.before + frame_number(read, frame) + read.after;
}

std::optional<int> still_frame(const std::string& pattern, std::string_view name) {
  const Pattern read = read_pattern(pattern);
  if (read.wrong || read.numbers != 1 || name.size() < read.before.size() + read.after.size() ||
      name.substr(0, read.before.size()) != read.before ||
      name.substr(name.size() - read.after.size()) != read.after)
    return std::nullopt;
  std::string_view number = name.substr(read.before.size());
  number.remove_suffix(read.after.size());
  const size_t digits = number.find_first_not_of(' ');
  if (digits == std::string_view::npos || number.size() - digits > widest_number)
    return std::nullopt;
  int frame = 0;
  for (char c : number.substr(digits)) {
    if (c < '0' || c > '9') return std::nullopt;
    frame = frame * 10 + (c - '0');
  }
  if (frame_number(read, frame) != number) return std::nullopt;
  return frame;
}

std::string still_pattern_key(const std::string& pattern) {
  const Pattern read = read_pattern(pattern);
  return std::to_string(read.before.size()) + ":" + read.before + read.after;
}
