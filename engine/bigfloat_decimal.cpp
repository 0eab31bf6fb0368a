// SPDX-License-Identifier: GPL-3.0-or-later
// A decimal ±N · 10^k is ±N · 5^k · 2^k: read, it is that integer product
// rounded (k >= 0), or the quotient N · 2^s / 5^-k with s bits enough for
// the precision and one bit more for a remainder (k < 0). A value
// ±M · 2^s is written from floor(2 |v| 10^t), which tells the digits of
// 10^t |v| and whether the rest is below, at or above a half; the digits
// of each length in turn are read back until they give the value.
#include "engine/bigfloat_decimal.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/private/natural.h"

namespace engine {
namespace {

constexpr const char* malformed = "not a decimal number";

// A double's shortest text has at most 17 digits: up to so many, a text
// reads as the double nearest to it.
constexpr int64_t double_digits = 17;

// ±digits · 10^power, with `significant` digits as written.
struct Decimal {
  bool negative = false;
  Natural digits;
  int64_t power = 0;
  int64_t significant = 0;
};

const char* parse(std::string_view text, Decimal& d) {
  size_t at = 0;
  d.negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  std::string digits;  // from the first that is not zero
  int64_t written = 0, point_shift = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    ++written;
    if (!digits.empty() || c != '0') digits.push_back(c);
    if (point) --point_shift;
  }
  if (written == 0) return malformed;
  int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool minus = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t first = at;
    // Held below 10^12, far out of range, whatever the digits.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), 1000000000000);
    if (at == first) return malformed;
    if (minus) exponent = -exponent;
  }
  if (at != text.size()) return malformed;
  d.significant = int64_t(digits.size());
  d.digits = Natural::from_digits(digits);
  d.power = exponent + point_shift;
  if (!digits.empty()) {
    const int64_t magnitude = d.power + d.significant - 1;
    if (magnitude < -max_decimal_exponent || magnitude > max_decimal_exponent) return "out of range";
  }
  return nullptr;
}

BigFloat nearest(const Decimal& d, int precision) {
  if (d.digits.is_zero()) return BigFloat(d.negative ? -0.0 : 0.0, precision);
  if (d.power >= 0) {
    const Natural exact = d.digits * Natural::power(5, d.power);
    return BigFloat::from_integer(exact.limbs(), d.power, d.negative, precision);
  }
  const Natural divisor = Natural::power(5, -d.power);
  const int64_t shift = std::max<int64_t>(0, precision + 3 + divisor.bits() - d.digits.bits());
  Natural rest = d.digits << shift;
  const Natural quotient = rest.divide(divisor);
  // A last bit set for a remainder: below the rounding's half, it rounds as
  // the remainder does.
  const Natural marked = (quotient << 1) + Natural(rest.is_zero() ? 0 : 1);
  return BigFloat::from_integer(marked.limbs(), d.power - shift - 1, d.negative, precision);
}

// |v| = magnitude · 2^scale, the magnitude odd.
struct Binary {
  Natural magnitude;
  int64_t scale;
};

Binary binary_of(const BigFloat& v) {
  const Natural m(v.mantissa());
  const int64_t zeros = m.trailing_zeros();
  return {m >> zeros, v.exponent() - 64 * int64_t(v.mantissa().size()) + zeros};
}

// 10^t |v| rounded to an integer, ties to even.
Natural scaled_rounded(const Binary& b, int64_t t) {
  Natural numerator = b.magnitude, denominator(1);
  if (t >= 0)
    numerator = numerator * Natural::power(5, t);
  else
    denominator = Natural::power(5, -t);
  const int64_t twos = b.scale + t + 1;  // and twice that
  if (twos >= 0)
    numerator = numerator << twos;
  else
    denominator = denominator << -twos;
  const Natural doubled = numerator.divide(denominator);
  const bool above_half = doubled.is_odd() && !numerator.is_zero();
  Natural result = doubled >> 1;
  if (doubled.is_odd() && (above_half || result.is_odd())) result = result + Natural(1);
  return result;
}

// |v| rounded to `count` significant digits (ties to even) and the power
// of ten of the first.
std::string significant_digits(const Binary& b, int64_t count, int64_t& exponent) {
  const Natural low = Natural::power(10, count - 1), high = low * 10;
  // The first digit's power, from the top bit's: right or one too low.
  exponent = int64_t(std::floor(double(b.magnitude.bits() - 1 + b.scale) * 0.30102999566398120));
  for (;;) {
    const Natural digits = scaled_rounded(b, count - 1 - exponent);
    if (compare(digits, high) >= 0 && !(digits == high)) {
      ++exponent;
    } else if (compare(digits, low) < 0) {
      --exponent;
    } else if (digits == high) {
      // 99.9... rounded up: 100.0..., one digit too many.
      ++exponent;
      return low.digits();
    } else {
      return digits.digits();
    }
  }
}

// JavaScript's layout of `digits`, the first standing for 10^exponent, or
// e-notation where not `positional`; every digit is kept.
std::string laid_out(bool negative, const std::string& digits, int64_t exponent, bool positional) {
  std::string text = negative ? "-" : "";
  if (positional && exponent >= -6 && exponent < 21) {
    const size_t whole = size_t(exponent + 1);
    if (exponent < 0)
      text += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    else if (digits.size() <= whole)
      text += digits + std::string(whole - digits.size(), '0');
    else
      text += digits.substr(0, whole) + "." + digits.substr(whole);
    return text;
  }
  text += digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  return text + (exponent < 0 ? "e-" : "e+") + std::to_string(exponent < 0 ? -exponent : exponent);
}

// The first of `digits` significant digits of b laid out as a text that
// `reads` reads back as `value`, or "" when neither layout does.
template <class Reads>
std::string text_that_reads_back(const BigFloat& value, const Binary& b, int64_t digits,
                                 const Reads& reads) {
  int64_t exponent;
  const std::string significant = significant_digits(b, digits, exponent);
  // An integer laid out whole gets the zeros after its digits, which read
  // as digits too: where they read otherwise, e-notation holds the digits
  // alone.
  for (const bool positional : {true, false}) {
    std::string text = laid_out(value.is_negative(), significant, exponent, positional);
    const BigFloatReading back = reads(text);
    if (back && back.value == value) return text;
  }
  return "";
}

// The fewest digits whose precision holds every bit of a value of `bits`
// significant bits.
int64_t digits_for_bits(int64_t bits) {
  int64_t count = std::max<int64_t>(1, int64_t(double(bits - 2) / 3.32192809488736234787));
  while (count > 1 && decimal_precision(count - 1) >= bits) --count;
  while (decimal_precision(count) < bits) ++count;
  return count;
}

}  // namespace

int decimal_precision(int64_t digits) {
  if (digits <= double_digits) return BigFloat::double_precision;
  // 10^digits has floor(digits · log2 10) + 1 bits; where the product
  // comes too near an integer for a double to tell, the power says.
  const double product = double(digits) * 3.32192809488736234787;
  const double whole = std::floor(product);
  const int64_t bits = product - whole > 1e-6 && whole + 1 - product > 1e-6
                           ? int64_t(whole) + 1
                           : Natural::power(10, digits).bits();
  return int(std::clamp<int64_t>(bits + 1, BigFloat::double_precision, BigFloat::max_precision));
}

BigFloatReading read_bigfloat(std::string_view text) {
  Decimal d;
  if (const char* problem = parse(text, d)) return {BigFloat(), problem};
  return {nearest(d, decimal_precision(d.significant)), nullptr};
}

BigFloatReading read_bigfloat(std::string_view text, int precision) {
  Decimal d;
  if (const char* problem = parse(text, d)) return {BigFloat(), problem};
  return {nearest(d, precision), nullptr};
}

BigFloatReading read_bigfloat_at_least(std::string_view text, int least) {
  Decimal d;
  if (const char* problem = parse(text, d)) return {BigFloat(), problem};
  return {nearest(d, std::max(least, decimal_precision(d.significant))), nullptr};
}

std::string decimal_text(const BigFloat& value) {
  if (value.is_zero()) return value.is_negative() ? "-0" : "0";
  const Binary b = binary_of(value);
  // A text reads at no fewer bits than the value has.
  const auto reads = [](std::string_view text) { return read_bigfloat(text); };
  for (int64_t count = digits_for_bits(b.magnitude.bits());; ++count)
    if (std::string text = text_that_reads_back(value, b, count, reads); !text.empty()) return text;
}

std::string decimal_text_at_least(const BigFloat& value, int least) {
  if (value.is_zero()) return value.is_negative() ? "-0" : "0";
  const Binary b = binary_of(value);
  const auto reads = [least](std::string_view text) { return read_bigfloat_at_least(text, least); };
  // Texts of up to `most` digits read at `least` bits, where one that
  // reads back as the value is followed by as many as `most` that do, each
  // nearer to it: the fewest are found by halves.
  int64_t most = 1;
  while (decimal_precision(most + 1) <= least) ++most;
  std::string found = text_that_reads_back(value, b, most, reads);
  if (!found.empty()) {
    int64_t low = 1, high = most;  // `high` reads back
    while (low < high) {
      const int64_t middle = (low + high) / 2;
      if (std::string text = text_that_reads_back(value, b, middle, reads); !text.empty()) {
        high = middle;
        found = std::move(text);
      } else {
        low = middle + 1;
      }
    }
    return found;
  }
  // Longer texts read at the precision of their digits, as decimal_text's do.
  for (int64_t count = std::max(most + 1, digits_for_bits(b.magnitude.bits()));; ++count)
    if (std::string text = text_that_reads_back(value, b, count, reads); !text.empty()) return text;
}

std::string fixed_decimal_text(const BigFloat& value, int decimals) {
  decimals = std::max(decimals, 0);
  std::string digits = value.is_zero() ? "0" : scaled_rounded(binary_of(value), decimals).digits();
  if (digits.size() < size_t(decimals) + 1) digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
  const size_t whole = digits.size() - size_t(decimals);
  std::string text = value.is_negative() ? "-" : "";
  text += digits.substr(0, whole);
  if (decimals > 0) text += "." + digits.substr(whole);
  return text;
}

}  // namespace engine
