// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point type of any precision gives the same bits on every
// machine: a fixed run of operations, conversions, texts and constants,
// folded into one digest, against the digest of the same run on x86-64,
// where bigfloat_test holds every result against MPFR. This test needs no
// MPFR, so it runs where MPFR is not (the AArch64 cross build under qemu).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/bigfloat.h"
#include "engine/bigfloat_decimal.h"

namespace {

using engine::BigFloat;

class Digest {
 public:
  void fold(uint64_t v) {
    for (int k = 0; k < 8; ++k) value_ = (value_ ^ ((v >> (8 * k)) & 0xff)) * 0x100000001b3;
  }
  void fold(const BigFloat& v) {
    fold(uint64_t(v.precision()) << 2 | uint64_t(v.is_negative()) << 1 | uint64_t(v.is_zero()));
    fold(uint64_t(v.exponent()));
    for (uint64_t limb : v.mantissa()) fold(limb);
  }
  void fold(const std::string& text) {
    for (char c : text) fold(uint64_t(uint8_t(c)));
  }
  void fold(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    fold(bits);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325;
};

// The generator's raw outputs only, one to a statement: the standard fixes
// them, not those of its distributions nor the order in which a call's
// arguments are taken.
class Operands {
 public:
  uint64_t next() { return random_(); }
  int precision() { return next() % 4 == 0 ? int(1000 + next() % 3400) : int(2 + next() % 300); }
  BigFloat value(int precision) {
    std::vector<uint64_t> m(size_t(precision + 63) / 64);
    for (uint64_t& limb : m) limb = next() % 5 == 0 ? ~uint64_t{0} : next();
    m.back() |= uint64_t{1} << 63;
    const int64_t exponent = int64_t(next() % 600) - 300;
    return BigFloat::from_integer(m, exponent - 64 * int64_t(m.size()), next() % 2 != 0, precision);
  }
  double any_double() {
    const double mantissa = double(next() >> 11);
    const int exponent = int(next() % 200) - 150;
    return next() % 2 != 0 ? -std::ldexp(mantissa, exponent) : std::ldexp(mantissa, exponent);
  }

 private:
  std::mt19937_64 random_{2024};
};

TEST(BigFloatBits, AreTheSameOnEveryMachine) {
  Operands run;
  Digest digest;
  for (int k = 0; k < 4000; ++k) {
    const BigFloat a = run.value(run.precision());
    const BigFloat b = run.value(k % 2 == 0 ? a.precision() : run.precision());
    const double d = run.any_double();
    for (const BigFloat& r : {a + b, a - b, a * b, a / b, a * a, d * a, a / d, d / a, a - d, BigFloat(a, run.precision())})
      digest.fold(r);
    digest.fold(a.to_double());
    if (k % 20 == 0) {
      const std::string text = engine::decimal_text(a);
      digest.fold(text);
      digest.fold(engine::read_bigfloat(text).value);
      digest.fold(engine::fixed_decimal_text(b, int(run.next() % 30)));
    }
  }
  for (const int p : {53, 256, 3400}) {
    digest.fold(engine::pi(p));
    const engine::HalfTurnConstants c = engine::half_turn_constants(p);
    for (const BigFloat* v : {&c.cos_c, &c.sin_c, &c.cos_2c, &c.sin_2c, &c.half_pi, &c.half_pi_rest}) digest.fold(*v);
  }
  EXPECT_EQ(digest.value(), uint64_t{0xd92f3c0cb3cd3609}) << std::hex << digest.value();
}

}  // namespace
