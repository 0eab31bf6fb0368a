// SPDX-License-Identifier: GPL-3.0-or-later
// The decimal reader on any text, as a window value on the command line or
// in a picture's record comes to it. What it reads, it reads exactly: its
// nearest double is strtod's, and the shortest text that decimal_text
// writes for the value reads back as the same value, as does the one that
// decimal_text_at_least writes for a corner's precision, and every
// fixed-point text of it has its decimals. What it refuses, it refuses with
// one of its two reasons. Nothing it does may be undefined.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/bigfloat_decimal.h"

namespace {

void check(bool holds, const char* what, const std::string& text) {
  if (holds) return;
  std::fprintf(stderr, "decimal reader: %s for \"%s\"\n", what, text.c_str());
  std::abort();
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const engine::BigFloatReading reading = engine::read_bigfloat(text);
  if (!reading) {
    check(std::strcmp(reading.problem, "not a decimal number") == 0 ||
              std::strcmp(reading.problem, "out of range") == 0,
          "an unknown reason", text);
    return 0;
  }
  const engine::BigFloat& value = reading.value;
  // Read at 53 bits, a text is the double nearest to it, as strtod reads it
  // (but for the subnormals, which BigFloat has not).
  const double nearest = std::strtod(text.c_str(), nullptr);
  if (std::isnormal(nearest))
    check(same_bits(engine::read_bigfloat(text, 53).value.to_double(), nearest),
          "a double other than strtod's", text);
  const std::string shortest = engine::decimal_text(value);
  const engine::BigFloatReading again = engine::read_bigfloat(shortest);
  check(again && again.value == value, "decimal_text that reads back otherwise", text);
  check(engine::decimal_text(again.value) == shortest, "decimal_text that changes", text);
  constexpr int corner_bits = 300;
  const engine::BigFloatReading corner = engine::read_bigfloat_at_least(text, corner_bits);
  check(bool(corner), "a text that reads but not at more bits", text);
  const std::string written = engine::decimal_text_at_least(corner.value, corner_bits);
  const engine::BigFloatReading back = engine::read_bigfloat_at_least(written, corner_bits);
  check(back && back.value == corner.value, "decimal_text_at_least that reads back otherwise",
        text);
  for (int decimals : {0, 1, 17, 60}) {
    const std::string fixed = engine::fixed_decimal_text(value, decimals);
    const size_t point = fixed.find('.');
    check(decimals == 0 ? point == std::string::npos : fixed.size() - point - 1 == size_t(decimals),
          "fixed_decimal_text with other decimals", text);
  }
  return 0;
}
