// SPDX-License-Identifier: GPL-3.0-or-later
// Natural numbers of any size for the exact work around the floating-point
// type: its constants in fixed point and its decimal text. They run once
// per constant or text, never per pixel, so plain schoolbook arithmetic on
// the limb kernels serves.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/private/limbs.h"

namespace engine {

class Natural {
 public:
  using Limb = limbs::Limb;

  Natural() = default;
  explicit Natural(Limb v) {
    if (v != 0) limbs_.push_back(v);
  }
  // The number made of limbs from the lowest.
  explicit Natural(std::span<const Limb> limbs) : limbs_(limbs.begin(), limbs.end()) { trim(); }
  static Natural power_of_two(int64_t exponent) { return Natural(1) << exponent; }
  static Natural power(Limb base, int64_t exponent);
  // The natural number of a string of decimal digits.
  static Natural from_digits(std::string_view digits);

  bool is_zero() const { return limbs_.empty(); }
  bool is_odd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }
  // The number of bits up to the highest that is set; 0 for zero.
  int64_t bits() const;
  // The number of zero bits below the lowest that is set; 0 for zero.
  int64_t trailing_zeros() const;
  const std::vector<Limb>& limbs() const { return limbs_; }

  friend Natural operator+(const Natural& a, const Natural& b);
  // a - b for a >= b.
  friend Natural operator-(const Natural& a, const Natural& b);
  friend Natural operator*(const Natural& a, const Natural& b);
  friend Natural operator*(const Natural& a, Limb b);
  friend Natural operator<<(const Natural& a, int64_t count);
  // The bits of a from 2^count up.
  friend Natural operator>>(const Natural& a, int64_t count);
  friend int compare(const Natural& a, const Natural& b);
  friend bool operator==(const Natural& a, const Natural& b) { return a.limbs_ == b.limbs_; }

  // floor(this / divisor), the remainder left in place of this.
  Natural divide(const Natural& divisor);
  // this / d for a limb d that is not zero, leaving the quotient; the
  // remainder.
  Limb divide(Limb d);

  // The decimal digits, from the first; "0" for zero.
  std::string digits() const;

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<Limb> limbs_;  // from the lowest; the highest is not zero
};

}  // namespace engine
