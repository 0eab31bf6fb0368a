// SPDX-License-Identifier: GPL-3.0-or-later
// Binary floating-point numbers of any precision: a sign, a mantissa of
// `precision` bits (2 up to max_precision, chosen at run time; a
// constructor takes one outside as the nearest within) in 64-bit limbs,
// and an exponent of 64 bits, so that the range has no practical end (no
// computation comes near 2^(2^62), and none is checked for it); zero is
// signed, and there is no infinity or NaN.
//
// Every operation rounds its exact result once, to the nearest value of
// the result's precision, ties to even: the rounding of IEEE arithmetic and
// of MPFR's MPFR_RNDN, so that results are the same bits on every machine
// and agree with MPFR at the same precision bit for bit.
//
// Precision travels with the values: a result has the larger of its
// operands' precisions; a double operand is exact and takes the other
// operand's. So a computation started from values of one precision stays
// at it, the formula templates (engine/formula.h) instantiate on this type
// unchanged, and constants written as doubles cost nothing. A value of up
// to eight limbs (512 bits) is held inside the object, so temporaries of
// those precisions never touch the heap; beyond, each takes its limbs from
// it, a small part of the cost of a product, which grows with the square of
// the limbs (schoolbook products, the lowest columns left out where the
// rounding allows).
//
// A division by zero gives zero of the quotient's sign: the formulas
// floor every divisor (engine/formula.h), so it cannot happen there. The
// doubles' NaN and infinities are no values here: converting one gives
// zero.
#pragma once

#include <compare>
#include <cstdint>
#include <span>

#include "engine/expansion.h"
#include "engine/formula.h"

namespace engine {

class BigFloat {
 public:
  using Limb = std::uint64_t;
  static constexpr int min_precision = 2;
  static constexpr int max_precision = 1 << 24;
  static constexpr int double_precision = 53;

  // +0 at a double's precision.
  BigFloat() noexcept : precision_(double_precision), negative_(false), zero_(true), exponent_(0) {}
  // Exactly, at a double's precision.
  BigFloat(double d) : BigFloat(d, double_precision) {}  // NOLINT: a double is carried exactly
  // The value nearest to d (d itself for a precision of 53 or more).
  BigFloat(double d, int precision);
  // The value nearest to v at another precision.
  BigFloat(const BigFloat& v, int precision);
  // An expansion's exact value (the sum of its parts), at the fewest bits
  // that hold it and at least a double's.
  template <int n>
  explicit BigFloat(const Expansion<double, n>& e) : BigFloat(e.part, n, 0) {}
  // The value nearest to an expansion's at `precision`.
  template <int n>
  BigFloat(const Expansion<double, n>& e, int precision) : BigFloat(e.part, n, precision) {}
  // ±magnitude · 2^power_of_two, the natural number `magnitude` in limbs
  // from the lowest, rounded to `precision`.
  static BigFloat from_integer(std::span<const Limb> magnitude, std::int64_t power_of_two,
                               bool negative, int precision);

  BigFloat(const BigFloat& other);
  BigFloat(BigFloat&& other) noexcept;
  BigFloat& operator=(const BigFloat& other);
  BigFloat& operator=(BigFloat&& other) noexcept;
  ~BigFloat() {
    if (on_heap()) delete[] heap_;
  }

  int precision() const { return precision_; }
  bool is_zero() const { return zero_; }
  // The sign bit: true for -0 too.
  bool is_negative() const { return negative_; }
  // e with 2^(e-1) <= |v| < 2^e; 0 for zero.
  std::int64_t exponent() const { return exponent_; }
  // The mantissa's limbs from the lowest: |v| = mantissa · 2^(e - 64 · limbs),
  // the top bit set and the bits below the precision clear; none for zero.
  std::span<const Limb> mantissa() const { return {data(), zero_ ? 0 : size_t(limb_count())}; }

  // The double nearest to the value (ties to even), through the subnormals
  // down to zero; ±infinity beyond the largest double.
  double to_double() const;
  // The canonical n-double expansion of the value: each part the double
  // nearest to what the parts before it leave. Exact for a value of at most
  // 53n bits, within the doubles' range.
  template <int n>
  Expansion<double, n> to_expansion() const {
    Expansion<double, n> e;
    BigFloat rest = *this;
    for (double& part : e.part) {
      part = rest.to_double();
      rest = rest - part;
    }
    return e;
  }

  friend BigFloat operator+(const BigFloat& a, const BigFloat& b) {
    BigFloat r(Unset{}, wider(a, b));
    add(r, a, b, false);
    return r;
  }
  friend BigFloat operator-(const BigFloat& a, const BigFloat& b) {
    BigFloat r(Unset{}, wider(a, b));
    add(r, a, b, true);
    return r;
  }
  friend BigFloat operator*(const BigFloat& a, const BigFloat& b) {
    BigFloat r(Unset{}, wider(a, b));
    multiply(r, a, b);
    return r;
  }
  friend BigFloat operator/(const BigFloat& a, const BigFloat& b) {
    BigFloat r(Unset{}, wider(a, b));
    divide(r, a, b);
    return r;
  }
  friend BigFloat operator+(const BigFloat& a, double b) { return sum(a, b, false, a.precision_); }
  friend BigFloat operator+(double a, const BigFloat& b) { return sum(a, b, false, b.precision_); }
  friend BigFloat operator-(const BigFloat& a, double b) { return sum(a, b, true, a.precision_); }
  friend BigFloat operator-(double a, const BigFloat& b) { return sum(a, b, true, b.precision_); }
  friend BigFloat operator*(const BigFloat& a, double b) { return product(a, b, a.precision_); }
  friend BigFloat operator*(double a, const BigFloat& b) { return product(a, b, b.precision_); }
  friend BigFloat operator/(const BigFloat& a, double b) { return quotient(a, b, a.precision_); }
  friend BigFloat operator/(double a, const BigFloat& b) { return quotient(a, b, b.precision_); }
  friend BigFloat operator-(const BigFloat& a) {
    BigFloat r = a;
    r.negative_ = !r.negative_;
    return r;
  }

  BigFloat& operator+=(const BigFloat& b) { return *this = *this + b; }
  BigFloat& operator-=(const BigFloat& b) { return *this = *this - b; }
  BigFloat& operator*=(const BigFloat& b) { return *this = *this * b; }
  BigFloat& operator/=(const BigFloat& b) { return *this = *this / b; }

  // The value times 2^k, exactly.
  friend BigFloat ldexp(const BigFloat& a, std::int64_t k) {
    BigFloat r = a;
    if (!r.zero_) r.exponent_ += k;
    return r;
  }
  // |a|, +0 for either zero.
  friend BigFloat absolute(const BigFloat& a) {
    BigFloat r = a;
    r.negative_ = false;
    return r;
  }

  // Values compare as numbers, whatever their precisions; -0 equals +0.
  friend std::weak_ordering operator<=>(const BigFloat& a, const BigFloat& b) {
    const int c = compare(a, b);
    return c < 0 ? std::weak_ordering::less
                 : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
  }
  friend bool operator==(const BigFloat& a, const BigFloat& b) { return compare(a, b) == 0; }
  // |a| against |b|: -1, 0 or 1.
  static int compare_magnitudes(const BigFloat& a, const BigFloat& b);

 private:
  static constexpr int inline_limbs = 8;
  struct Unset {};
  // A value to be set by an operation: its precision and room, no more.
  BigFloat(Unset, int precision) : precision_(precision), negative_(false), zero_(true), exponent_(0) {
    if (on_heap()) heap_ = new Limb[size_t(limb_count())];
  }
  BigFloat(const double* parts, int n, int precision);
  // other's value and storage, other left +0; this holds no heap storage.
  void take(BigFloat& other) noexcept;

  static int wider(const BigFloat& a, const BigFloat& b) {
    return a.precision_ > b.precision_ ? a.precision_ : b.precision_;
  }
  int limb_count() const { return (precision_ + 63) >> 6; }
  bool on_heap() const { return precision_ > 64 * inline_limbs; }
  Limb* data() { return on_heap() ? heap_ : inline_; }
  const Limb* data() const { return on_heap() ? heap_ : inline_; }

  // r = a ± b, a · b, a / b at r's precision; r is neither operand.
  static void add(BigFloat& r, const BigFloat& a, const BigFloat& b, bool subtract);
  static void multiply(BigFloat& r, const BigFloat& a, const BigFloat& b);
  static void columns(Limb* product, const BigFloat& a, const BigFloat& b, size_t skip);
  static void divide(BigFloat& r, const BigFloat& a, const BigFloat& b);
  // The same with a double operand, which converts exactly.
  static BigFloat sum(const BigFloat& a, const BigFloat& b, bool subtract, int precision) {
    BigFloat r(Unset{}, precision);
    add(r, a, b, subtract);
    return r;
  }
  static BigFloat product(const BigFloat& a, const BigFloat& b, int precision) {
    BigFloat r(Unset{}, precision);
    multiply(r, a, b);
    return r;
  }
  static BigFloat quotient(const BigFloat& a, const BigFloat& b, int precision) {
    BigFloat r(Unset{}, precision);
    divide(r, a, b);
    return r;
  }
  // Sets the value, but for its sign, to magnitude[0..n) · 2^scale rounded
  // to its precision, `sticky` standing for a remainder below magnitude[0]
  // that is not zero; the magnitude is not zero. Where the magnitude is
  // `short_of_carries` from below (less than a unit of magnitude[0]), sets
  // nothing and is false unless such a carry cannot change the rounding.
  bool set_rounded(const Limb* magnitude, size_t n, std::int64_t scale, bool sticky,
                   bool short_of_carries = false);
  static int compare(const BigFloat& a, const BigFloat& b);

  std::int32_t precision_;
  bool negative_;
  bool zero_;
  std::int64_t exponent_;
  union {
    Limb inline_[inline_limbs];
    Limb* heap_;
  };
};

// ---- What the formula templates need -------------------------------------------------

// The denominator floor (engine/formula.h) on the exact values, the floor
// at the divisor's precision.
inline BigFloat floor_denominator(const BigFloat& d) {
  const BigFloat floor(denominator_floor);
  return BigFloat::compare_magnitudes(d, floor) < 0 ? BigFloat(denominator_floor, d.precision()) : d;
}
inline BigFloat floor_nonnegative(const BigFloat& d) {
  const BigFloat floor(denominator_floor);
  return d < floor ? BigFloat(denominator_floor, d.precision()) : d;
}

// ---- Constants ------------------------------------------------------------------------

// pi, rounded to `precision`.
BigFloat pi(int precision);

// The constants of the inversion (engine/wide_pixel.h) for the half turn
// C = 3.14159265358, a double, each rounded to `precision`; and pi/2 with
// what is left of it after it is rounded to `precision`, which is
// cos(acos(0)) in that precision.
struct HalfTurnConstants {
  BigFloat cos_c, sin_c, cos_2c, sin_2c, half_pi, half_pi_rest;
};
HalfTurnConstants half_turn_constants(int precision);

}  // namespace engine
