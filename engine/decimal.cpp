// SPDX-License-Identifier: GPL-3.0-or-later
// Exact conversions: a value is held as a signed fraction of two big natural
// numbers (32-bit limbs), from which the canonical parts are taken one by
// one, each the double nearest to what is left, and decimal digits one by
// one. Nothing is rounded but where the result says so; these run once per
// window, never per pixel, so plain schoolbook arithmetic serves.
#include "engine/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

// ---- Big natural numbers ----------------------------------------------------------

class Natural {
 public:
  Natural() = default;
  explicit Natural(uint64_t v) {
    while (v != 0) {
      limbs_.push_back(uint32_t(v));
      v >>= 32;
    }
  }

  bool zero() const { return limbs_.empty(); }

  int bits() const {
    if (zero()) return 0;
    return int(limbs_.size() - 1) * 32 + (32 - __builtin_clz(limbs_.back()));
  }

  uint32_t lowest_limb() const { return limb(0); }

  // The value to about a double's precision, as its leading 64 bits times
  // 2^scale.
  double approximately(int& scale) const {
    scale = std::max(bits() - 64, 0);
    const Natural top = shifted_right(scale);
    return double(uint64_t(top.limb(1)) << 32 | top.limb(0));
  }

  // this · factor + addend.
  void multiply_add(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : limbs_) {
      carry += uint64_t(limb) * factor;
      limb = uint32_t(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(uint32_t(carry));
    trim();
  }

  // this % divisor, leaving this / divisor.
  uint32_t divide(uint32_t divisor) {
    uint64_t rest = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      rest = (rest << 32) | limbs_[i];
      limbs_[i] = uint32_t(rest / divisor);
      rest %= divisor;
    }
    trim();
    return uint32_t(rest);
  }

  Natural shifted_left(int count) const {
    if (zero() || count == 0) return *this;
    Natural r;
    r.limbs_.assign(size_t(count / 32), 0);
    const int bits = count % 32;
    uint32_t carry = 0;
    for (uint32_t limb : limbs_) {
      r.limbs_.push_back(bits == 0 ? limb : (limb << bits) | carry);
      carry = bits == 0 ? 0 : limb >> (32 - bits);
    }
    if (carry != 0) r.limbs_.push_back(carry);
    return r;
  }

  Natural shifted_right(int count) const {
    Natural r;
    const size_t skip = size_t(count / 32);
    if (skip >= limbs_.size()) return r;
    const int bits = count % 32;
    for (size_t i = skip; i < limbs_.size(); ++i) {
      const uint64_t pair =
          limbs_[i] | (i + 1 < limbs_.size() ? uint64_t(limbs_[i + 1]) << 32 : uint64_t{0});
      r.limbs_.push_back(uint32_t(pair >> bits));
    }
    r.trim();
    return r;
  }

  // The bits below 2^count.
  Natural low_bits(int count) const {
    Natural r;
    r.limbs_.assign(limbs_.begin(), limbs_.begin() + std::min(limbs_.size(), size_t(count / 32)));
    if (size_t(count / 32) < limbs_.size() && count % 32 != 0)
      r.limbs_.push_back(limbs_[size_t(count / 32)] & ((uint32_t{1} << (count % 32)) - 1));
    r.trim();
    return r;
  }

  friend int compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

  friend Natural operator+(const Natural& a, const Natural& b) {
    Natural r;
    uint64_t carry = 0;
    for (size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()); ++i) {
      carry += uint64_t(a.limb(i)) + b.limb(i);
      r.limbs_.push_back(uint32_t(carry));
      carry >>= 32;
    }
    if (carry != 0) r.limbs_.push_back(uint32_t(carry));
    return r;
  }

  // a - b for a >= b.
  friend Natural operator-(const Natural& a, const Natural& b) {
    Natural r;
    int64_t borrow = 0;
    for (size_t i = 0; i < a.limbs_.size(); ++i) {
      int64_t d = int64_t(a.limbs_[i]) - b.limb(i) - borrow;
      borrow = d < 0;
      if (d < 0) d += int64_t{1} << 32;
      r.limbs_.push_back(uint32_t(d));
    }
    r.trim();
    return r;
  }

  friend Natural operator*(const Natural& a, uint64_t factor) {
    Natural low = a, high = a;
    low.multiply_add(uint32_t(factor), 0);
    high.multiply_add(uint32_t(factor >> 32), 0);
    return low + high.shifted_left(32);
  }

 private:
  uint32_t limb(size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;  // from the lowest
};

Natural power_of_ten(int exponent) {
  Natural r(1);
  for (int k = 0; k < exponent; ++k) r.multiply_add(10, 0);
  return r;
}

// ---- Exact fractions and their canonical parts ---------------------------------------

// (negative ? -1 : 1) · numerator / denominator, the denominator above 0.
struct Fraction {
  bool negative = false;
  Natural numerator, denominator{1};
};

// The sum of a value's parts, exactly: each part is an integer of 53 bits
// times a power of two, so the sum is one integer over the smallest power.
Fraction exact_sum(const QuadDouble& value) {
  int lowest = 0;
  bool any = false;
  for (double part : value.part) {
    if (part == 0) continue;
    int exponent;
    std::frexp(part, &exponent);
    lowest = any ? std::min(lowest, exponent - 53) : exponent - 53;
    any = true;
  }
  Natural plus, minus;
  for (double part : value.part) {
    if (part == 0) continue;
    int exponent;
    const double mantissa = std::frexp(std::fabs(part), &exponent);
    const Natural term =
        Natural(uint64_t(std::ldexp(mantissa, 53))).shifted_left(exponent - 53 - lowest);
    if (part < 0)
      minus = minus + term;
    else
      plus = plus + term;
  }
  Fraction f;
  f.negative = compare(plus, minus) < 0;
  f.numerator = f.negative ? minus - plus : plus - minus;
  if (lowest < 0)
    f.denominator = Natural(1).shifted_left(-lowest);
  else
    f.numerator = f.numerator.shifted_left(lowest);
  return f;
}

// floor(a / b) for a quotient below 2^55, leaving the remainder in a: an
// estimate from the leading bits of both, then corrected by whole steps.
uint64_t small_quotient(Natural& a, const Natural& b) {
  int a_scale, b_scale;
  const double a_leading = a.approximately(a_scale), b_leading = b.approximately(b_scale);
  const double estimate = std::ldexp(a_leading / b_leading, a_scale - b_scale);
  uint64_t q = estimate < 1 ? 0 : uint64_t(estimate);
  Natural product = b * q;
  while (compare(product, a) > 0) {
    --q;
    product = product - b;
  }
  Natural rest = a - product;
  while (compare(rest, b) >= 0) {
    ++q;
    rest = rest - b;
  }
  a = rest;
  return q;
}

// The double nearest to f (ties to even), taken away from f.
double take_nearest_part(Fraction& f) {
  if (f.numerator.zero()) return 0.0;
  // f · 2^shift in [2^52, 2^53) gives the 53 bits of the part; no shift
  // beyond the last bit of the subnormals, where fewer bits are left.
  constexpr int deepest_shift = 1074;
  int shift = std::min(53 - (f.numerator.bits() - f.denominator.bits()), deepest_shift);
  for (;;) {
    Natural rest = shift >= 0 ? f.numerator.shifted_left(shift) : f.numerator;
    const Natural divisor = shift >= 0 ? f.denominator : f.denominator.shifted_left(-shift);
    uint64_t q = small_quotient(rest, divisor);
    if (q >= uint64_t{1} << 53) {
      --shift;
      continue;
    }
    if (q < uint64_t{1} << 52 && shift < deepest_shift) {
      ++shift;
      continue;
    }
    const int against_half = compare(rest.shifted_left(1), divisor);
    if (against_half > 0 || (against_half == 0 && (q & 1) != 0)) ++q;
    const double part = std::ldexp(double(q), -shift) * (f.negative ? -1 : 1);
    // f - part, over a denominator that holds both.
    Natural taken = f.denominator * q;
    if (shift >= 0) {
      f.numerator = f.numerator.shifted_left(shift);
      f.denominator = f.denominator.shifted_left(shift);
    } else {
      taken = taken.shifted_left(-shift);
    }
    if (compare(f.numerator, taken) >= 0) {
      f.numerator = f.numerator - taken;
    } else {
      f.numerator = taken - f.numerator;
      f.negative = !f.negative;
    }
    return part;
  }
}

QuadDouble canonical_parts(Fraction f) {
  QuadDouble r;
  for (double& part : r.part) part = take_nearest_part(f);
  return r;
}

// ---- Decimal digits ----------------------------------------------------------------

// |value| as integer / 2^scale.
struct Binary {
  bool negative;
  Natural integer;
  int scale;
};

Binary binary_of(const QuadDouble& value) {
  const Fraction f = exact_sum(value);
  const bool negative = f.numerator.zero() ? std::signbit(value.part[0]) : f.negative;
  return {negative, f.numerator, f.denominator.bits() - 1};
}

// The decimal digits of a natural number, from the first.
std::string digits_of(Natural n) {
  if (n.zero()) return "0";
  std::string reversed;
  while (!n.zero()) reversed.push_back(char('0' + n.divide(10)));
  return {reversed.rbegin(), reversed.rend()};
}

// Adds one to the last of `digits`, carrying; true when a new first digit
// was needed.
bool increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// The next fraction digit of fraction / 2^scale, leaving the rest.
int next_digit(Natural& fraction, int scale) {
  fraction.multiply_add(10, 0);
  const int digit = int(fraction.shifted_right(scale).lowest_limb());
  fraction = fraction.low_bits(scale);
  return digit;
}

// Rounds digits up when the rest, fraction / 2^scale, is more than half, or
// half and the last digit odd.
bool rounds_up(const Natural& fraction, int scale, char last_digit) {
  if (scale == 0) return false;
  const int against_half = compare(fraction, Natural(1).shifted_left(scale - 1));
  return against_half > 0 || (against_half == 0 && (last_digit - '0') % 2 != 0);
}

// `count` significant digits of b, rounded, and the power of ten of the
// first: b ≈ 0.d1 d2 ... · 10^(exponent + 1). b is not zero.
std::string significant_digits(const Binary& b, int count, int& exponent) {
  std::string digits = digits_of(b.integer.shifted_right(b.scale));
  Natural fraction = b.integer.low_bits(b.scale);
  exponent = int(digits.size()) - 1;
  if (digits == "0") {
    digits.clear();
    exponent = -1;
    while (true) {
      const int d = next_digit(fraction, b.scale);
      if (d != 0) {
        digits.push_back(char('0' + d));
        break;
      }
      --exponent;
    }
  }
  if (int(digits.size()) > count) {
    // The integer part alone has more digits: round them as a whole.
    const bool up = digits[size_t(count)] > '5' ||
                    (digits[size_t(count)] == '5' &&
                     (digits.find_first_not_of('0', size_t(count) + 1) != std::string::npos ||
                      !fraction.zero() || (digits[size_t(count) - 1] - '0') % 2 != 0));
    digits.resize(size_t(count));
    if (up && increment(digits)) {
      digits.pop_back();
      ++exponent;
    }
    return digits;
  }
  while (int(digits.size()) < count) digits.push_back(char('0' + next_digit(fraction, b.scale)));
  if (rounds_up(fraction, b.scale, digits.back()) && increment(digits)) {
    digits.pop_back();
    ++exponent;
  }
  return digits;
}

// JavaScript's layout of digits d1 d2 ... dn whose first stands for
// 10^exponent.
std::string laid_out(bool negative, std::string digits, int exponent) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text = negative ? "-" : "";
  if (exponent >= -7 + 1 && exponent < 21) {
    if (exponent < 0) {
      text += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (int(digits.size()) <= exponent + 1) {
      text += digits + std::string(size_t(exponent + 1) - digits.size(), '0');
    } else {
      text += digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    }
    return text;
  }
  text += digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  return text + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
}

const char* not_finite_text(double leading) {
  if (std::isnan(leading)) return "nan";
  return leading < 0 ? "-inf" : "inf";
}

}  // namespace

QuadDouble canonical(const QuadDouble& value) {
  if (!std::isfinite(value.part[0])) return value;
  Fraction f = exact_sum(value);
  QuadDouble r = canonical_parts(f);
  if (r.part[0] == 0) r.part[0] = std::signbit(value.part[0]) ? -0.0 : 0.0;
  return r;
}

DecimalReading read_decimal(std::string_view text) {
  constexpr const char* malformed = "not a decimal number";
  size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  Natural digits;
  int digit_count = 0, significant = 0, point_shift = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    ++digit_count;
    if (significant > 0 || c != '0') ++significant;
    digits.multiply_add(10, uint32_t(c - '0'));
    if (point) --point_shift;
  }
  if (digit_count == 0) return {{}, malformed};
  long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool minus = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t first = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      exponent = std::min(exponent * 10 + (text[at] - '0'), 100000L);
    if (at == first) return {{}, malformed};
    if (minus) exponent = -exponent;
  }
  if (at != text.size()) return {{}, malformed};
  QuadDouble zero(negative ? -0.0 : 0.0);
  if (digits.zero()) return {zero, nullptr};
  // The value is digits · 10^power, its first digit standing for 10^magnitude.
  const long power = exponent + point_shift;
  const long magnitude = power + significant - 1;
  if (magnitude < -200 || magnitude >= 300) return {{}, "out of range"};
  Fraction f;
  f.negative = negative;
  f.numerator = digits;
  if (power >= 0)
    for (long k = 0; k < power; ++k) f.numerator.multiply_add(10, 0);
  else
    f.denominator = power_of_ten(int(-power));
  return {canonical_parts(f), nullptr};
}

std::string decimal_text(const QuadDouble& value) {
  if (!std::isfinite(value.part[0])) return not_finite_text(value.part[0]);
  const QuadDouble target = canonical(value);
  if (target.part[0] == 0) return std::signbit(target.part[0]) ? "-0" : "0";
  const Binary b = binary_of(target);
  // Enough digits for any value: every binary fraction ends in as many
  // decimals as it has binary places.
  const int most = b.scale + b.integer.bits() + 2;
  for (int count = 1;; ++count) {
    int exponent;
    const std::string digits = significant_digits(b, count, exponent);
    const std::string text = laid_out(b.negative, digits, exponent);
    const DecimalReading back = read_decimal(text);
    if ((back && back.value == target) || count >= most) return text;
    if (count == 80) count = most - 1;
  }
}

std::string fixed_decimal_text(const QuadDouble& value, int decimals) {
  if (!std::isfinite(value.part[0])) return not_finite_text(value.part[0]);
  const Binary b = binary_of(value);
  std::string integer = digits_of(b.integer.shifted_right(b.scale));
  Natural fraction = b.integer.low_bits(b.scale);
  std::string fractional;
  for (int k = 0; k < decimals; ++k)
    fractional.push_back(char('0' + next_digit(fraction, b.scale)));
  std::string all = integer + fractional;
  if (rounds_up(fraction, b.scale, all.back())) increment(all);
  const size_t integer_digits = all.size() - fractional.size();
  std::string text = b.negative ? "-" : "";
  text += all.substr(0, integer_digits);
  if (decimals > 0) text += "." + all.substr(integer_digits);
  return text;
}

}  // namespace engine
