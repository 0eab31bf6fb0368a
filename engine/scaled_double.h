// SPDX-License-Identifier: GPL-3.0-or-later
// A double with an exponent of its own: mantissa · 2^exponent, the mantissa
// a double in [0.5, 1) (or 0, or not finite) and the exponent a 64-bit
// integer, so that values far below the doubles' range (the differences of
// a picture of a side of 1e-400 from its reference) keep 53 bits.
//
// Products and quotients round once, as doubles do; a sum aligns the
// smaller operand's mantissa to the larger's exponent, exactly unless it
// lies 1,000 binary places below, where it is too small to change the
// rounded sum and is left out. Within the doubles' range every operation
// thus gives the double operation's result, scaled.
//
// The value of the kind of the formula templates' V: it has their
// operators, double constants convert exactly, and its comparisons give a
// bool, as a double's do.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

class ScaledDouble {
 public:
  ScaledDouble() = default;
  ScaledDouble(double d) {  // NOLINT: a double converts exactly
    int e = 0;
    mantissa_ = std::isfinite(d) ? std::frexp(d, &e) : d;
    exponent_ = e;
  }
  // mantissa · 2^exponent for a mantissa of any size.
  ScaledDouble(double mantissa, int64_t exponent) : ScaledDouble(mantissa) {
    if (mantissa_ != 0 && std::isfinite(mantissa_)) exponent_ += exponent;
  }

  double mantissa() const { return mantissa_; }
  int64_t exponent() const { return exponent_; }
  // The nearest double: 0 far below the range, an infinity far above.
  double to_double() const {
    constexpr int64_t beyond = 1 << 12;
    const int64_t e = exponent_ < -beyond ? -beyond : exponent_ > beyond ? beyond : exponent_;
    return std::ldexp(mantissa_, int(e));
  }

  friend ScaledDouble operator*(const ScaledDouble& a, const ScaledDouble& b) {
    return {a.mantissa_ * b.mantissa_, a.exponent_ + b.exponent_};
  }
  friend ScaledDouble operator/(const ScaledDouble& a, const ScaledDouble& b) {
    return {a.mantissa_ / b.mantissa_, a.exponent_ - b.exponent_};
  }
  friend ScaledDouble operator+(const ScaledDouble& a, const ScaledDouble& b) {
    if (!std::isfinite(a.mantissa_) || !std::isfinite(b.mantissa_))
      return ScaledDouble(a.mantissa_ + b.mantissa_);
    if (b.mantissa_ == 0) return a.mantissa_ == 0 ? ScaledDouble(a.mantissa_ + b.mantissa_) : a;
    if (a.mantissa_ == 0) return b;
    const bool a_larger = a.exponent_ >= b.exponent_;
    const ScaledDouble& large = a_larger ? a : b;
    const ScaledDouble& small = a_larger ? b : a;
    const int64_t shift = large.exponent_ - small.exponent_;
    if (shift > 1000) return large;
    return {large.mantissa_ + std::ldexp(small.mantissa_, -int(shift)), large.exponent_};
  }
  friend ScaledDouble operator-(const ScaledDouble& a) { return {-a.mantissa_, a.exponent_}; }
  friend ScaledDouble operator-(const ScaledDouble& a, const ScaledDouble& b) { return a + -b; }

  friend bool less_than(const ScaledDouble& a, const ScaledDouble& b) {
    return (a - b).mantissa_ < 0;
  }
  friend ScaledDouble absolute(const ScaledDouble& a) {
    return {std::fabs(a.mantissa_), a.exponent_};
  }
  friend ScaledDouble select(bool mask, const ScaledDouble& a, const ScaledDouble& b) {
    return mask ? a : b;
  }
  // The value times 2^k.
  friend ScaledDouble scaled(const ScaledDouble& a, int64_t k) {
    return {a.mantissa_, a.exponent_ + k};
  }

 private:
  double mantissa_ = 0;
  int64_t exponent_ = 0;
};

}  // namespace engine
