// SPDX-License-Identifier: GPL-3.0-or-later
// Real numbers of a fixed binary precision through MPFR, for the tests'
// independent yardstick: values, the four operations and the functions the
// pictures need, each rounded to nearest at `bits` bits.
#pragma once

#include <mpfr.h>

#include <string>

#include "engine/bigfloat.h"
#include "engine/expansion.h"

template <int bits>
class Real {
 public:
  Real() {
    mpfr_init2(v_, bits);
    mpfr_set_zero(v_, 1);
  }
  Real(double d) : Real() { mpfr_set_d(v_, d, MPFR_RNDN); }  // NOLINT: exact
  explicit Real(const char* decimal) : Real() { mpfr_set_str(v_, decimal, 10, MPFR_RNDN); }
  // The exact sum of an expansion's parts (exact while `bits` is enough).
  template <int n>
  explicit Real(const engine::Expansion<double, n>& e) : Real() {
    for (double part : e.part) mpfr_add_d(v_, v_, part, MPFR_RNDN);
  }
  // A BigFloat's value, its mantissa limb by limb (exact while `bits` is
  // enough).
  explicit Real(const engine::BigFloat& b) : Real() {
    const auto limbs = b.mantissa();
    mpfr_t limb;
    mpfr_init2(limb, 64);
    for (size_t k = 0; k < limbs.size(); ++k) {
      mpfr_set_ui_2exp(limb, limbs[k], long(b.exponent()) - 64 * long(limbs.size() - k), MPFR_RNDN);
      mpfr_add(v_, v_, limb, MPFR_RNDN);
    }
    mpfr_clear(limb);
    if (b.is_negative()) mpfr_neg(v_, v_, MPFR_RNDN);
  }
  Real(const Real& other) : Real() { mpfr_set(v_, other.v_, MPFR_RNDN); }
  Real& operator=(const Real& other) {
    mpfr_set(v_, other.v_, MPFR_RNDN);
    return *this;
  }
  ~Real() { mpfr_clear(v_); }

  mpfr_srcptr get() const { return v_; }
  double to_double() const { return mpfr_get_d(v_, MPFR_RNDN); }
  bool is_nan() const { return mpfr_nan_p(v_) != 0; }
  bool is_zero() const { return mpfr_zero_p(v_) != 0; }
  int sign() const { return mpfr_sgn(v_); }

  // The expansion whose every part is the double nearest to what the parts
  // before it leave: the canonical expansion of the value.
  template <int n>
  engine::Expansion<double, n> expansion() const {
    Real rest = *this;
    engine::Expansion<double, n> e;
    for (double& part : e.part) {
      part = rest.to_double();
      rest = rest - part;
    }
    return e;
  }

  friend Real operator+(const Real& a, const Real& b) { return apply(mpfr_add, a, b); }
  friend Real operator-(const Real& a, const Real& b) { return apply(mpfr_sub, a, b); }
  friend Real operator*(const Real& a, const Real& b) { return apply(mpfr_mul, a, b); }
  friend Real operator/(const Real& a, const Real& b) { return apply(mpfr_div, a, b); }
  friend Real operator-(const Real& a) {
    Real r;
    mpfr_neg(r.v_, a.v_, MPFR_RNDN);
    return r;
  }
  friend bool operator<(const Real& a, const Real& b) { return mpfr_less_p(a.v_, b.v_) != 0; }
  friend bool operator>(const Real& a, const Real& b) { return mpfr_greater_p(a.v_, b.v_) != 0; }
  friend bool operator==(const Real& a, const Real& b) { return mpfr_equal_p(a.v_, b.v_) != 0; }

  friend Real abs(const Real& a) { return apply(mpfr_abs, a); }
  friend Real sqrt(const Real& a) { return apply(mpfr_sqrt, a); }
  friend Real acos(const Real& a) { return apply(mpfr_acos, a); }
  friend Real cos(const Real& a) { return apply(mpfr_cos, a); }
  friend Real sin(const Real& a) { return apply(mpfr_sin, a); }
  friend Real exp(const Real& a) { return apply(mpfr_exp, a); }
  friend Real log(const Real& a) { return apply(mpfr_log, a); }
  // log2 |a|, as a double; -inf for zero.
  friend double log2_magnitude(const Real& a) {
    Real r = apply(mpfr_log2, abs(a));
    return r.to_double();
  }

 private:
  template <class Operation>
  static Real apply(Operation operation, const Real& a, const Real& b) {
    Real r;
    operation(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }
  template <class Operation>
  static Real apply(Operation operation, const Real& a) {
    Real r;
    operation(r.v_, a.v_, MPFR_RNDN);
    return r;
  }

  mpfr_t v_;
};
