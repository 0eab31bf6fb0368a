// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers are read strictly: an integer is digits only, a window value is a
// decimal number (sign, digits, point, exponent) of up to most_window_digits
// significant digits read exactly by read_bigfloat (engine/bigfloat_decimal.h)
// below the largest double in magnitude, and the seconds of --duration are
// read to their end by strtod in the C locale; "inf", "nan" and hex forms
// are refused. Nothing is half-read: "640x480px" or "3.2.1" is
// a mistake, not 640 x 480 or 3.2.
#include "record/numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/bigfloat_decimal.h"
#include "record/quoting.h"

int significant_digits(std::string_view text) {
  int count = 0;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if ((c >= '1' && c <= '9') || (c == '0' && count > 0)) ++count;
  }
  return count;
}

std::string number_text(double value) {
  char text[32];
#if defined(__cpp_lib_to_chars)
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
#else
  // A library without the floating-point to_chars (the browser build's):
  // the fewest significant digits that read back as `value`.
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (digits == 17 || std::strtod(text, nullptr) == value) return text;
  }
#endif
}

std::string size_text(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<int> read_integer(std::string_view text, int low, int high, bool& out_of_range) {
  out_of_range = text.size() > 1 && text[0] == '-' && is_digits(text.substr(1));
  if (!is_digits(text)) return std::nullopt;
  out_of_range = true;
  // Leading zeros aside, more than nine digits is out of any range here.
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 9) return std::nullopt;
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  if (number < low || number > high) return std::nullopt;
  out_of_range = false;
  return number;
}

Result<double> read_double(const std::string& text) {
  const Problem malformed{"malformed number " + quoted(text)};
  if (text.empty()) return malformed;
  for (char c : text)
    if (std::strchr("0123456789+-.eE", c) == nullptr) return malformed;
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(number)) return malformed;
  // Past the smallest double strtod gives 0 or a rounded denormal.
  if (errno == ERANGE)
    return Problem{"number " + quoted(text) + " is nearer 0 than a double can tell"};
  return number;
}

Result<engine::BigFloat> read_window_value(const std::string& text) {
  const std::string named = quoted(text);
  if (const int digits = significant_digits(text); digits > most_window_digits)
    return Problem{"number " + named + " has " + std::to_string(digits) +
                   " significant digits, more than the " + std::to_string(most_window_digits) +
                   " that a window value may have,"};
  const engine::BigFloatReading reading = engine::read_bigfloat(text);
  // Beyond the doubles' range a value is far past the dialogue's limits,
  // which are told and applied on its nearest double.
  if (reading && std::isfinite(reading.value.to_double())) return reading.value;
  if (!reading && std::string_view(reading.problem) != "out of range")
    return Problem{"malformed number " + named};
  return Problem{"number " + named + " is too large or too near 0 to read"};
}

engine::Window nearest_window(const engine::WindowTexts& texts) {
  // strtod rounds once, from the exact decimal, where a double of a wider
  // value would round twice.
  double nearest[4];
  for (int k = 0; k < 4; ++k) nearest[k] = std::strtod(texts[size_t(k)].c_str(), nullptr);
  return {nearest[0], nearest[1], nearest[2], nearest[3]};
}
