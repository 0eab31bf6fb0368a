// SPDX-License-Identifier: GPL-3.0-or-later
// MPFR values of a precision chosen at run time, the yardstick of the
// floating-point type of any precision (engine/bigfloat.h) in its tests and
// benchmarks: Mpfr, one value of its own precision; and WorkingMpfr, values
// of one working precision with the operators that the formula templates
// use and their denominator floor, each rounded to nearest, their storage
// kept in a pool so that a temporary allocates nothing once the pool has
// filled (as the type measured against it allocates nothing up to 512 bits).
#pragma once

#include <mpfr.h>

#include <utility>
#include <vector>

#include "engine/formula.h"

class Mpfr {
 public:
  explicit Mpfr(long precision) { mpfr_init2(v_, precision); }
  Mpfr(const Mpfr& other) : Mpfr(long(mpfr_get_prec(other.v_))) { mpfr_set(v_, other.v_, MPFR_RNDN); }
  Mpfr& operator=(const Mpfr&) = delete;
  ~Mpfr() { mpfr_clear(v_); }
  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }

 private:
  mpfr_t v_;
};

class WorkingMpfr {
 public:
  // The precision of the values made from now on.
  static void use_precision(long bits) {
    for (__mpfr_struct* v : pool()) release(v);
    pool().clear();
    precision() = bits;
  }

  WorkingMpfr() : v_(take()) { mpfr_set_zero(v_, 1); }
  WorkingMpfr(double d) : v_(take()) { mpfr_set_d(v_, d, MPFR_RNDN); }  // NOLINT: exact
  WorkingMpfr(const WorkingMpfr& other) : v_(take()) { mpfr_set(v_, other.v_, MPFR_RNDN); }
  WorkingMpfr(WorkingMpfr&& other) noexcept : v_(std::exchange(other.v_, nullptr)) {}
  WorkingMpfr& operator=(const WorkingMpfr& other) {
    mpfr_set(v_, other.v_, MPFR_RNDN);
    return *this;
  }
  WorkingMpfr& operator=(WorkingMpfr&& other) noexcept {
    std::swap(v_, other.v_);
    return *this;
  }
  ~WorkingMpfr() {
    if (v_ == nullptr) return;
    if (mpfr_get_prec(v_) == precision())
      pool().push_back(v_);
    else
      release(v_);
  }
  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }

  friend WorkingMpfr operator+(const WorkingMpfr& a, const WorkingMpfr& b) { return apply(mpfr_add, a, b); }
  friend WorkingMpfr operator-(const WorkingMpfr& a, const WorkingMpfr& b) { return apply(mpfr_sub, a, b); }
  friend WorkingMpfr operator*(const WorkingMpfr& a, const WorkingMpfr& b) { return apply(mpfr_mul, a, b); }
  friend WorkingMpfr operator/(const WorkingMpfr& a, const WorkingMpfr& b) { return apply(mpfr_div, a, b); }
  friend WorkingMpfr operator*(double a, const WorkingMpfr& b) {
    WorkingMpfr r;
    mpfr_mul_d(r.v_, b.v_, a, MPFR_RNDN);
    return r;
  }
  friend WorkingMpfr operator*(const WorkingMpfr& a, double b) { return b * a; }
  friend WorkingMpfr operator/(double a, const WorkingMpfr& b) {
    WorkingMpfr r;
    mpfr_d_div(r.v_, a, b.v_, MPFR_RNDN);
    return r;
  }
  friend WorkingMpfr floor_denominator(const WorkingMpfr& d) {
    const WorkingMpfr floor(engine::denominator_floor);
    return mpfr_cmpabs(d.v_, floor.v_) < 0 ? floor : d;
  }
  friend WorkingMpfr floor_nonnegative(const WorkingMpfr& d) { return floor_denominator(d); }

 private:
  static long& precision() {
    static long bits = 53;
    return bits;
  }
  // The values not in use, cleared at exit.
  struct Pool : std::vector<__mpfr_struct*> {
    ~Pool() {
      for (__mpfr_struct* v : *this) release(v);
    }
  };
  static Pool& pool() {
    static Pool free;
    return free;
  }
  static __mpfr_struct* take() {
    if (pool().empty()) {
      auto* v = new __mpfr_struct;
      mpfr_init2(v, precision());
      return v;
    }
    __mpfr_struct* v = pool().back();
    pool().pop_back();
    return v;
  }
  static void release(__mpfr_struct* v) {
    mpfr_clear(v);
    delete v;
  }
  template <class Operation>
  static WorkingMpfr apply(Operation operation, const WorkingMpfr& a, const WorkingMpfr& b) {
    WorkingMpfr r;
    operation(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }

  __mpfr_struct* v_;
};
