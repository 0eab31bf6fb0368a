// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal text of four-double values, both ways, computed exactly: a value
// is a sum of doubles and so a binary fraction, whose every decimal digit
// big-integer arithmetic can tell; a decimal is read into the canonical
// expansion of its exact value (engine/wide.h).
#pragma once

#include <string>
#include <string_view>

#include "engine/wide.h"

namespace engine {

// A decimal that was read, or why not.
struct [[nodiscard]] DecimalReading {
  QuadDouble value;
  const char* problem;  // null when read; else "not a decimal number" or "out of range"
  explicit operator bool() const { return problem == nullptr; }
};

// [+|-] digits [. digits] [(e|E) [+|-] digits], with at least one digit
// before the exponent and as many as wanted in all: the canonical expansion
// of its exact value, every digit carried (to the 212 bits of four doubles).
// Magnitudes from 1e-200 up to 1e300, and zero, are in range; no "inf" or
// "nan".
DecimalReading read_decimal(std::string_view text);

// The fewest significant digits that read_decimal reads back as
// canonical(value): positional from 1e-6 up to 1e21 ("-0.7436438870371587"),
// in e-notation outside ("1.5e-30"), as JavaScript writes numbers. "nan",
// "inf" and "-inf" for those.
std::string decimal_text(const QuadDouble& value);

// The value with `decimals` digits after the point, rounded to the nearest
// (ties to even): for a value that is a double, printf's "%.*f" of it.
std::string fixed_decimal_text(const QuadDouble& value, int decimals);

}  // namespace engine
