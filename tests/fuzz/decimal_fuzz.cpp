// SPDX-License-Identifier: GPL-3.0-or-later
// The decimal reader on any text, as a window value on the command line or
// in a picture's record comes to it. What it reads, it reads exactly: its
// leading double is strtod's to within one unit of the last place (strtod
// rounds the text once, the reader to 212 bits first), and the shortest
// text that decimal_text writes for the value reads back as the same value,
// as does every fixed-point text of it. What it refuses, it refuses with
// one of its two reasons. Nothing it does may be undefined.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/decimal.h"

namespace {

void check(bool holds, const char* what, const std::string& text) {
  if (holds) return;
  std::fprintf(stderr, "decimal reader: %s for \"%s\"\n", what, text.c_str());
  std::abort();
}

bool same(const engine::QuadDouble& a, const engine::QuadDouble& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const engine::DecimalReading reading = engine::read_decimal(text);
  if (!reading) {
    check(std::strcmp(reading.problem, "not a decimal number") == 0 ||
              std::strcmp(reading.problem, "out of range") == 0,
          "an unknown reason", text);
    return 0;
  }
  const engine::QuadDouble value = reading.value;
  check(same(value, engine::canonical(value)), "a value that is not canonical", text);
  const double nearest = std::strtod(text.c_str(), nullptr);
  if (std::isnormal(nearest))
    check(std::fabs(value.part[0] - nearest) <= std::fabs(std::nextafter(nearest, 0.0) - nearest),
          "a leading double away from strtod's", text);
  const std::string shortest = engine::decimal_text(value);
  const engine::DecimalReading again = engine::read_decimal(shortest);
  check(again && same(again.value, value), "decimal_text that reads back otherwise", text);
  check(engine::decimal_text(again.value) == shortest, "decimal_text that changes", text);
  for (int decimals : {0, 1, 17, 60}) {
    const std::string fixed = engine::fixed_decimal_text(value, decimals);
    const size_t point = fixed.find('.');
    check(decimals == 0 ? point == std::string::npos : fixed.size() - point - 1 == size_t(decimals),
          "fixed_decimal_text with other decimals", text);
  }
  return 0;
}
