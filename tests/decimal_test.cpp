// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal text of four-double values against MPFR at 4000 bits: decimals
// of any length read into the canonical expansion of their value, values
// written with the fewest digits that read back, fixed decimals as printf
// writes a double's, the canonical form of any sum of parts, and the texts
// that are refused.
#include "engine/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "engine/wide.h"
#include "tests/mpfr_real.h"

namespace {

using engine::QuadDouble;
using Exact = Real<4000>;

// Prints each double in hexadecimal with %a, which is exact, so two expansions that differ in
// their last bit look different in a failure message. A double takes at most 24 characters this
// way, so four of them with brackets and commas fit in 128.
std::string parts_of(const QuadDouble& v) {
  char text[128];
  std::snprintf(text, sizeof text, "(%a, %a, %a, %a)", v.part[0], v.part[1], v.part[2], v.part[3]);
  return text;
}

// The significant digits of a decimal text: those of its mantissa from the
// first that is not zero.
int significant_digits(const std::string& text) {
  // Without an exponent, find gives npos and substr keeps the whole text.
  const std::string mantissa = text.substr(0, text.find('e'));
  const size_t first = mantissa.find_first_of("123456789");
  // A zero such as "-0" has no significant digit, and the caller then skips its shorter-text
  // check.
  if (first == std::string::npos) return 0;
  // Zeros after the first significant digit count, the point does not: "0.00000123" and "-1.23e-7"
  // both give 3.
  return int(std::count_if(mantissa.begin() + long(first), mantissa.end(),
                           [](char c) { return c >= '0' && c <= '9'; }));
}

// Decimals of 1 to 90 digits, with a point somewhere or none, and
// exponents from -70 to 20.
std::string random_decimal(std::mt19937_64& random) {
  std::string text = random() % 2 != 0 ? "-" : "";
  const int digits = 1 + int(random() % 90);
  // Runs from 0 to digits, and both ends leave the point out: with 3 digits, 1 gives d.dd, 2 gives
  // dd.d, 0 and 3 give ddd.
  const int point = int(random() % (digits + 1));
  for (int k = 0; k < digits; ++k) {
    if (k == point && k > 0) text += '.';
    text += char('0' + random() % 10);
  }
  // The extremes stay inside the range the reader accepts: at most 90 digits and e20 make less
  // than 1e110, and 89 decimals with e-70 go no lower than 1e-159 unless the value is zero.
  if (random() % 2 != 0) text += "e" + std::to_string(int(random() % 91) - 70);
  return text;
}

TEST(Decimal, ReadsTheCanonicalExpansionOfItsValue) {
  std::mt19937_64 random(7);
  // Forms random_decimal never makes are listed here: a point at either end, a plus sign, a
  // capital E.
  std::vector<std::string> texts = {"0.66666667",
                                    "-1.6",
                                    "3.2",
                                    "1e-30",
                                    "1.5e-45",
                                    "2.5",
                                    "6.28318",
                                    "-0.743643887037158704752191506114774",
                                    "123456789012345678901234567890",
                                    ".5",
                                    "7.",
                                    "+4E+2"};
  for (int k = 0; k < 3000; ++k) texts.push_back(random_decimal(random));
  for (const std::string& text : texts) {
    const engine::DecimalReading read = engine::read_decimal(text);
    ASSERT_TRUE(read) << text << ": " << read.problem;
    // The reference keeps 4000 bits, far more than the 212 of four doubles, before it is cut down
    // to four parts.
    const QuadDouble expected = Exact(text.c_str()).expansion<4>();
    EXPECT_EQ(read.value, expected)
        << text << " read as " << parts_of(read.value) << ", not " << parts_of(expected);
  }
}

TEST(Decimal, WritesTheFewestDigitsThatReadBack) {
  // The last entry is long because the value is the double nearest 0.1, not 0.1 itself: a shorter
  // decimal would read back with different lower parts.
  const std::pair<QuadDouble, std::string> laid_out[] = {
      {QuadDouble(1.5), "1.5"},
      {QuadDouble(-2.0), "-2"},
      {QuadDouble(0.0), "0"},
      {QuadDouble(-0.0), "-0"},
      {QuadDouble(1e21), "1e+21"},
      {QuadDouble(123456.0), "123456"},
      {engine::read_decimal("1.5e-30").value, "1.5e-30"},
      {engine::read_decimal("1e-7").value, "1e-7"},
      {engine::read_decimal("0.00000123").value, "0.00000123"},
      {engine::read_decimal("-0.000000123").value, "-1.23e-7"},
      {engine::read_decimal("-0.7436438870371587047521915").value, "-0.7436438870371587047521915"},
      {QuadDouble(0.1), "0.1000000000000000055511151231257827021181583404541015625"},
  };
  for (const auto& [value, text] : laid_out) EXPECT_EQ(engine::decimal_text(value), text);

  std::mt19937_64 random(8);
  for (int k = 0; k < 400; ++k) {
    // Canonical values of 1 to 4 parts' worth of bits.
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    Exact v = 0.0;
    const int parts = 1 + k % 4;
    const int exponent = int(random() % 140) - 120;
    // Steps of 53 bits put each part just below the one before, so the value needs one to four
    // doubles.
    for (int p = 0; p < parts; ++p) v = v + Exact(std::ldexp(mantissa(random), exponent - 53 * p));
    const QuadDouble value = v.expansion<4>();
    const std::string text = engine::decimal_text(value);
    const engine::DecimalReading back = engine::read_decimal(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back.value, value) << text;
    // One significant digit fewer no longer reads back.
    const int digits = significant_digits(text);
    if (digits < 2) continue;
    char shorter[256];
    // One digit stands before the point, so a precision of digits - 2 gives digits - 1 significant
    // digits: 20 become 19.
    mpfr_snprintf(shorter, sizeof shorter, "%.*Re", digits - 2, Exact(value).get());
    EXPECT_NE(engine::read_decimal(shorter).value, value) << text << " could be " << shorter;
  }
}

TEST(Decimal, FixedDecimalsOfADoubleAsPrintf) {
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> unit(-8.0, 8.0);
  for (int k = 0; k < 3000; ++k) {
    // Every seventh value is scaled down by up to 2^-59, so that many round to zero at the
    // decimals asked for.
    const double d = k % 7 == 0 ? std::ldexp(unit(random), -int(random() % 60)) : unit(random);
    const int decimals = int(random() % 25);
    char expected[128];
    std::snprintf(expected, sizeof expected, "%.*f", decimals, d);
    EXPECT_EQ(engine::fixed_decimal_text(QuadDouble(d), decimals), expected) << d;
  }
  // These are exact in binary, hence true ties at some precision: with halves going to even, 2.5
  // at 0 decimals gives "2" and 0.375 at 2 gives "0.38".
  for (double tie : {0.5, 1.5, 2.5, -2.5, 0.125, 0.375})
    for (int decimals : {0, 1, 2}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, tie);
      EXPECT_EQ(engine::fixed_decimal_text(QuadDouble(tie), decimals), expected);
    }
  EXPECT_EQ(engine::fixed_decimal_text(engine::read_decimal("1.5e-30").value, 32),
            "0.00000000000000000000000000000150");
}

TEST(Decimal, CanonicalFormOfAnySumOfParts) {
  std::mt19937_64 random(10);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  for (int k = 0; k < 3000; ++k) {
    // Parts of any sizes: overlapping, out of order, cancelling, or zero.
    QuadDouble v;
    const int exponent = int(random() % 60) - 30;
    for (double& part : v.part)
      part = random() % 5 == 0 ? 0.0 : std::ldexp(mantissa(random), exponent - int(random() % 120));
    const QuadDouble c = engine::canonical(v);
    // The parts lie close enough together for 4000 bits to hold their sum exactly.
    EXPECT_EQ(c, Exact(v).expansion<4>()) << parts_of(v);
    // A canonical value must come back unchanged.
    EXPECT_EQ(engine::canonical(c), c);
  }
}

TEST(Decimal, RefusesWhatIsNoDecimalOrOutOfRange) {
  for (const char* text : {"", "-", "+", ".", "e5", "1e", "1e+", "1.2.3", "0x10", "inf", "nan",
                           " 1", "1 ", "--1", "+-1", "1,5", "1e5.5"}) {
    const engine::DecimalReading read = engine::read_decimal(text);
    ASSERT_FALSE(read) << '"' << text << '"';
    EXPECT_STREQ(read.problem, "not a decimal number") << text;
  }
  // The value decides, not the written exponent: "0.00001e-197" is 1e-202. The lower limit 1e-200
  // is itself accepted below, while 1e300 is refused.
  for (const char* text : {"1e300", "-2e300", "1e-201", "0.00001e-197", "1e99999999999"}) {
    const engine::DecimalReading read = engine::read_decimal(text);
    ASSERT_FALSE(read) << text;
    EXPECT_STREQ(read.problem, "out of range") << text;
  }
  // Zero is in range whatever its exponent.
  for (const char* text : {"0", "-0", "+0.0e7", "0e-999999", "9.99e299", "1e-200"})
    EXPECT_TRUE(engine::read_decimal(text)) << text;
}

}  // namespace
