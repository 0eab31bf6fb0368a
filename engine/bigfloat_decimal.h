// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal text of the floating-point type (engine/bigfloat.h), both ways,
// computed exactly.
//
// A text's precision comes from its digits: D significant digits (from the
// first that is not zero to the last written, trailing zeros included) read
// at decimal_precision(D) bits. Up to 17 digits, the most that a double's
// shortest text has, that is a double's 53 bits, so that such a text reads
// as the double nearest to it (as strtod reads it); beyond, the fewest bits
// with which two D-digit decimals never read alike. Written, a value takes
// the fewest digits that read back as that value by the same rule: a value
// read from a text writes back in at most as many digits as that text had,
// and a double as JavaScript writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/bigfloat.h"

namespace engine {

// A decimal that was read, or why not.
struct [[nodiscard]] BigFloatReading {
  BigFloat value;
  const char* problem;  // null when read; else "not a decimal number" or "out of range"
  explicit operator bool() const { return problem == nullptr; }
};

// Decimal magnitudes from 10^-100000 to below 10^100001 read, and zero. A
// conversion is exact, through the power of five of the decimal exponent,
// whose cost grows with the square of that exponent: near the ends a text
// takes far longer than a window's of 1,000 digits near 1e-1000.
inline constexpr int64_t max_decimal_exponent = 100000;

// The precision of a text of `digits` significant digits: 53 up to 17
// digits, beyond one bit more than 10^digits has.
int decimal_precision(int64_t digits);

// [+|-] digits [. digits] [(e|E) [+|-] digits], with at least one digit
// before the exponent: the value nearest to it (ties to even) at the
// precision of its digits, or at `precision`. A zero keeps its sign.
BigFloatReading read_bigfloat(std::string_view text);
BigFloatReading read_bigfloat(std::string_view text, int precision);

// The same at `least` bits where the precision of its digits is less: a
// value whose meaning needs more bits than its digits tell, as a window's
// corner does (engine/wide_window.h).
BigFloatReading read_bigfloat_at_least(std::string_view text, int least);

// The fewest significant digits that read_bigfloat reads back as the same
// value: positional from 1e-6 up to 1e21 ("-0.7436438870371587"), in
// e-notation outside ("1.5e-30", "2e+21"), as JavaScript lays out numbers;
// trailing zeros are kept where the precision needs them
// ("1.00000000000000000000e+30"), and an integer whose zeros after its
// digits would read as more digits than it has is in e-notation too.
std::string decimal_text(const BigFloat& value);

// The fewest significant digits that read_bigfloat_at_least(text, least)
// reads back as the same value, laid out as decimal_text lays them out.
std::string decimal_text_at_least(const BigFloat& value, int least);

// The value with `decimals` digits after the point, rounded to the nearest
// (ties to even): for a value that is a double, printf's "%.*f" of it.
std::string fixed_decimal_text(const BigFloat& value, int decimals);

}  // namespace engine
