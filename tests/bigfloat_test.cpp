// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point type of any precision against MPFR at the same
// precision, rounding to nearest: every operation's result bit for bit,
// signs of zero included, on random operands of every precision from 2 to
// 4200 bits and of many magnitudes, and on the edges that random operands
// seldom reach (ties, carries through every limb, cancellation, exponents
// far apart); conversions from and to doubles and expansions; the formula
// templates instantiated on it, step for step the same as on MPFR; decimal
// text both ways; and the constants of the inversion.
#include "engine/bigfloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/bigfloat_decimal.h"
#include "engine/wide.h"
#include "engine/wide_pixel.h"
#include "tests/formula_by_choice.h"
#include "tests/mpfr_value.h"

namespace {

using engine::BigFloat;
using Limb = BigFloat::Limb;

// The value exactly, at its own precision.
Mpfr exact(const BigFloat& v) {
  Mpfr r(v.precision());
  mpfr_set_zero(r.get(), v.is_negative() && v.is_zero() ? -1 : 1);
  const std::span<const Limb> m = v.mantissa();
  Mpfr limb(64);
  for (size_t k = 0; k < m.size(); ++k) {
    mpfr_set_ui_2exp(limb.get(), m[k], v.exponent() - 64 * long(m.size() - k), MPFR_RNDN);
    mpfr_add(r.get(), r.get(), limb.get(), MPFR_RNDN);
  }
  if (v.is_negative() && !v.is_zero()) mpfr_neg(r.get(), r.get(), MPFR_RNDN);
  return r;
}

std::string describe(const BigFloat& v) {
  std::string text = v.is_negative() ? "-" : "+";
  if (v.is_zero()) return text + "0 (" + std::to_string(v.precision()) + " bits)";
  text += "0x";
  char limb[20];
  for (auto k = v.mantissa().rbegin(); k != v.mantissa().rend(); ++k) {
    std::snprintf(limb, sizeof limb, "%016llx", static_cast<unsigned long long>(*k));
    text += limb;
  }
  return text + " p" + std::to_string(v.exponent()) + " (" + std::to_string(v.precision()) + " bits)";
}

std::string describe(mpfr_srcptr m) {
  char* text = nullptr;
  mpfr_asprintf(&text, "%Ra (%ld bits)", m, long(mpfr_get_prec(m)));
  std::string r = text;
  mpfr_free_str(text);
  return r;
}

// The same precision, value and sign (of a zero too).
bool same(const BigFloat& v, mpfr_srcptr m) {
  if (long(v.precision()) != long(mpfr_get_prec(m))) return false;
  if (v.is_negative() != (mpfr_signbit(m) != 0)) return false;
  if (mpfr_zero_p(m)) return v.is_zero();
  const Mpfr ev = exact(v);
  return !v.is_zero() && mpfr_equal_p(ev.get(), m);
}

class WideExponents : public ::testing::Environment {
 public:
  void SetUp() override {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
  }
};
const auto* const wide_exponents = ::testing::AddGlobalTestEnvironment(new WideExponents);

// ---- Operands -------------------------------------------------------------------------

// Random values of random precisions and magnitudes, drawn so that the edges
// come up often: mantissas of all ones (a carry runs through every limb), a
// lone top bit (a power of two, where a cancellation drops into the binade
// below), long runs of equal bits; pairs with exponents close (carries,
// cancellation), nearly opposite, or apart by about the precision (where a
// small operand stops mattering but for its sign) or by far more.
class Operands {
 public:
  explicit Operands(uint64_t seed) : random_(seed) {}

  uint64_t next() { return random_(); }
  int64_t between(int64_t low, int64_t high) { return low + int64_t(next() % uint64_t(high - low + 1)); }

  int precision() {
    static constexpr int usual[] = {53, 64, 65, 106, 127, 128, 129, 192, 212, 256};
    static constexpr int large[] = {1000, 1024, 2048, 3400, 4096};
    switch (next() % 10) {
      case 0: case 1: case 2: return int(between(2, 70));
      case 3: case 4: case 5: return usual[next() % std::size(usual)];
      case 6: case 7: return int(between(71, 1100));
      case 8: return large[next() % std::size(large)];
      default: return int(between(1101, 4200));
    }
  }

  std::vector<Limb> mantissa(int precision) {
    std::vector<Limb> m(size_t(precision + 63) / 64);
    const uint64_t pattern = next() % 9;
    for (Limb& limb : m) {
      switch (pattern) {
        case 0: limb = ~Limb{0}; break;
        case 1: limb = 0; break;
        case 2: limb = next() % 2 != 0 ? ~Limb{0} : 0; break;
        case 3: limb = &limb == &m.back() ? next() : 0; break;  // a double's bits, or few more
        default: limb = next(); break;
      }
    }
    const int unused = int(64 * m.size()) - precision;
    m[0] &= ~Limb{0} << unused;
    if (pattern == 1 && next() % 2 != 0) m[0] |= Limb{1} << unused;  // a lone top bit, or a last one too
    m.back() |= Limb{1} << 63;
    return m;
  }

  BigFloat value(int precision, int64_t exponent) {
    const std::vector<Limb> m = mantissa(precision);
    return BigFloat::from_integer(m, exponent - 64 * int64_t(m.size()), next() % 2 != 0, precision);
  }

  BigFloat value() { return value(precision(), between(-300, 300)); }

  // A second operand for a: of a's precision or its own, at an exponent
  // drawn by kind.
  BigFloat partner(const BigFloat& a) {
    const int precision = next() % 2 != 0 ? a.precision() : this->precision();
    const int64_t e = a.exponent();
    switch (next() % 8) {
      case 0: case 1: return value(precision, between(-300, 300));
      case 2: return value(precision, e + between(-3, 3));
      case 3: {  // about a or -a: a's leading limbs, the rest redrawn
        std::vector<Limb> m(a.mantissa().begin(), a.mantissa().end());
        const size_t redrawn = 1 + next() % m.size();
        for (size_t k = 0; k < redrawn; ++k) m[k] = next();
        m.back() |= Limb{1} << 63;
        return BigFloat::from_integer(m, e - 64 * int64_t(m.size()), next() % 2 != 0,
                                      std::max(precision, a.precision()));
      }
      case 4: case 5: {  // apart by about the precision
        const int64_t gap = std::max(precision, a.precision()) + between(-3, 4) + (next() % 4 == 0 ? 64 : 0);
        return value(precision, next() % 2 != 0 ? e - gap : e + gap);
      }
      case 6: return value(precision, e + (next() % 2 != 0 ? 1 : -1) * between(4000, int64_t{1} << 40));
      default: {  // half a unit of a's last place, or an odd multiple of it: ties
        const int64_t ulp = e - std::max(precision, a.precision());
        return BigFloat::from_integer(std::vector<Limb>{2 * (next() % 4) + 1}, ulp - 1, next() % 2 != 0, precision);
      }
    }
  }

  double any_double() {
    switch (next() % 4) {
      case 0: {  // subnormal
        const double mantissa = double(next() >> 11);
        return std::ldexp(mantissa, int(between(-1130, -1000)));
      }
      case 1: return double(int64_t(between(-1000, 1000)));
      default: {
        const double mantissa = double(next() >> 11) + 0x1p52;
        const double d = std::ldexp(mantissa, int(between(-80, 30)));
        return next() % 2 != 0 ? -d : d;
      }
    }
  }

 private:
  std::mt19937_64 random_;
};

using Operation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// ---- Arithmetic -------------------------------------------------------------------------

TEST(BigFloat, EachOperationRoundsAsMpfrDoes) {
  Operands operands(1);
  struct Named {
    const char* name;
    BigFloat (*ours)(const BigFloat&, const BigFloat&);
    Operation theirs;
  };
  const Named operations[] = {
      {"+", [](const BigFloat& a, const BigFloat& b) { return a + b; }, mpfr_add},
      {"-", [](const BigFloat& a, const BigFloat& b) { return a - b; }, mpfr_sub},
      {"*", [](const BigFloat& a, const BigFloat& b) { return a * b; }, mpfr_mul},
      {"/", [](const BigFloat& a, const BigFloat& b) { return a / b; }, mpfr_div},
  };
  int failures = 0;
  for (int k = 0; k < 60000 && failures < 10; ++k) {
    const BigFloat a = operands.value();
    const BigFloat b = k % 50 == 0 ? BigFloat(0.0, operands.precision()) : operands.partner(a);
    const Mpfr ea = exact(a), eb = exact(b);
    for (const Named& operation : operations) {
      if (operation.theirs == mpfr_div && b.is_zero()) continue;
      Mpfr expected(std::max(a.precision(), b.precision()));
      operation.theirs(expected.get(), ea.get(), eb.get(), MPFR_RNDN);
      const BigFloat got = operation.ours(a, b);
      if (!same(got, expected.get())) {
        ++failures;
        ADD_FAILURE() << describe(a) << " " << operation.name << " " << describe(b) << " = "
                      << describe(got) << ", not " << describe(expected.get());
      }
    }
  }
}

TEST(BigFloat, SquaresAndOperationsOnItselfRoundAsMpfrDoes) {
  Operands operands(2);
  for (int k = 0; k < 3000; ++k) {
    const BigFloat a = operands.value();
    const Mpfr ea = exact(a);
    Mpfr square(a.precision()), sum(a.precision()), difference(a.precision());
    mpfr_mul(square.get(), ea.get(), ea.get(), MPFR_RNDN);
    mpfr_add(sum.get(), ea.get(), ea.get(), MPFR_RNDN);
    mpfr_sub(difference.get(), ea.get(), ea.get(), MPFR_RNDN);
    ASSERT_TRUE(same(a * a, square.get())) << describe(a) << " squared";
    BigFloat in_place = a;
    in_place *= in_place;
    ASSERT_TRUE(same(in_place, square.get())) << describe(a) << " squared in place";
    ASSERT_TRUE(same(a + a, sum.get())) << describe(a);
    ASSERT_TRUE(same(a - a, difference.get())) << describe(a);
    const Mpfr one = exact(BigFloat(1.0, a.precision()));
    ASSERT_TRUE(same(a / a, one.get())) << describe(a);
  }
}

TEST(BigFloat, OperationsWithADoubleRoundAsMpfrDoes) {
  Operands operands(3);
  for (int k = 0; k < 20000; ++k) {
    const BigFloat a = k % 40 == 0 ? BigFloat(-0.0, operands.precision()) : operands.value();
    const double d = k % 37 == 0 ? 0.0 : operands.any_double();
    const Mpfr ea = exact(a);
    const long p = a.precision();
    auto check = [&](const char* name, const BigFloat& got, auto theirs) {
      Mpfr expected(p);
      theirs(expected.get());
      ASSERT_TRUE(same(got, expected.get()))
          << describe(a) << " " << name << " " << d << ": " << describe(got) << ", not " << describe(expected.get());
    };
    check("a * d", a * d, [&](mpfr_ptr r) { mpfr_mul_d(r, ea.get(), d, MPFR_RNDN); });
    check("d * a", d * a, [&](mpfr_ptr r) { mpfr_mul_d(r, ea.get(), d, MPFR_RNDN); });
    check("a + d", a + d, [&](mpfr_ptr r) { mpfr_add_d(r, ea.get(), d, MPFR_RNDN); });
    check("d + a", d + a, [&](mpfr_ptr r) { mpfr_add_d(r, ea.get(), d, MPFR_RNDN); });
    check("a - d", a - d, [&](mpfr_ptr r) { mpfr_sub_d(r, ea.get(), d, MPFR_RNDN); });
    check("d - a", d - a, [&](mpfr_ptr r) { mpfr_d_sub(r, d, ea.get(), MPFR_RNDN); });
    if (d != 0) check("a / d", a / d, [&](mpfr_ptr r) { mpfr_div_d(r, ea.get(), d, MPFR_RNDN); });
    if (!a.is_zero()) check("d / a", d / a, [&](mpfr_ptr r) { mpfr_d_div(r, d, ea.get(), MPFR_RNDN); });
    const int64_t k2 = operands.between(-5000, 5000);
    check("ldexp", ldexp(a, k2), [&](mpfr_ptr r) { mpfr_mul_2si(r, ea.get(), long(k2), MPFR_RNDN); });
    check("-a", -a, [&](mpfr_ptr r) { mpfr_neg(r, ea.get(), MPFR_RNDN); });
    check("|a|", absolute(a), [&](mpfr_ptr r) { mpfr_abs(r, ea.get(), MPFR_RNDN); });
  }
}

TEST(BigFloat, DivisionByZeroGivesZeroOfTheQuotientsSign) {
  EXPECT_TRUE((BigFloat(3.0) / BigFloat(0.0)).is_zero());
  EXPECT_TRUE((BigFloat(-3.0) / BigFloat(0.0)).is_negative());
  EXPECT_FALSE((BigFloat(-3.0) / BigFloat(-0.0)).is_negative());
  EXPECT_TRUE((BigFloat(1.0, 300) / 0.0).is_zero());
}

TEST(BigFloat, RoundsToAnotherPrecisionAsMpfrDoes) {
  Operands operands(4);
  for (int k = 0; k < 20000; ++k) {
    const BigFloat a = operands.value();
    const int p = operands.precision();
    Mpfr expected(p);
    const Mpfr ea = exact(a);
    mpfr_set(expected.get(), ea.get(), MPFR_RNDN);
    const BigFloat got(a, p);
    ASSERT_TRUE(same(got, expected.get())) << describe(a) << " to " << p << " bits: " << describe(got);
  }
}

TEST(BigFloat, ComparesAsTheValuesDo) {
  Operands operands(5);
  for (int k = 0; k < 20000; ++k) {
    const BigFloat a = operands.value();
    // Equal values of other precisions, and zeros of both signs, among the others.
    const BigFloat b = k % 5 == 0   ? BigFloat(a, a.precision() + int(operands.between(0, 200)))
                       : k % 97 == 0 ? BigFloat(0.0)
                                     : operands.partner(a);
    const BigFloat& left = k % 89 == 0 ? BigFloat(-0.0) : a;
    const Mpfr el = exact(left), eb = exact(b);
    const int expected = mpfr_cmp(el.get(), eb.get());
    const auto order = left <=> b;
    EXPECT_EQ(order < 0, expected < 0) << describe(left) << " <=> " << describe(b);
    EXPECT_EQ(order == 0, expected == 0) << describe(left) << " <=> " << describe(b);
    EXPECT_EQ(left == b, expected == 0) << describe(left) << " == " << describe(b);
    const int magnitudes = mpfr_cmpabs(el.get(), eb.get());
    EXPECT_EQ(BigFloat::compare_magnitudes(left, b), magnitudes < 0 ? -1 : magnitudes > 0 ? 1 : 0);
  }
  EXPECT_TRUE(BigFloat(0.0) == BigFloat(-0.0, 300));
  EXPECT_TRUE(BigFloat(-1e-300) < BigFloat(-0.0));
  EXPECT_TRUE(BigFloat(2.0, 60) > 1.5);
}

// ---- Conversions ---------------------------------------------------------------------

TEST(BigFloat, ReadsDoublesAsMpfrDoes) {
  Operands operands(6);
  const double edges[] = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 0x1.fffffffffffffp+1023,
                          0x1.fffffffffffffp-1023, 5e-05};
  std::vector<double> doubles(std::begin(edges), std::end(edges));
  for (int k = 0; k < 20000; ++k) doubles.push_back(operands.any_double());
  for (double d : doubles) {
    Mpfr as_double(53);
    mpfr_set_d(as_double.get(), d, MPFR_RNDN);
    ASSERT_TRUE(same(BigFloat(d), as_double.get())) << d;
    const int p = int(operands.between(2, 120));
    Mpfr expected(p);
    mpfr_set_d(expected.get(), d, MPFR_RNDN);
    ASSERT_TRUE(same(BigFloat(d, p), expected.get())) << d << " at " << p << " bits";
  }
  EXPECT_TRUE(BigFloat(NAN).is_zero());
  EXPECT_TRUE(BigFloat(-INFINITY, 100).is_zero());
}

TEST(BigFloat, WritesTheNearestDoubleAsMpfrDoes) {
  Operands operands(7);
  for (int k = 0; k < 40000; ++k) {
    // Exponents through the normal range's ends, the subnormals and beyond.
    const int64_t exponent = k % 3 == 0   ? operands.between(-1080, -1018)
                             : k % 3 == 1 ? operands.between(1020, 1026)
                                          : operands.between(-2000, 2000);
    const BigFloat v = k % 101 == 0 ? BigFloat(-0.0) : operands.value(operands.precision(), exponent);
    const Mpfr ev = exact(v);
    const double expected = mpfr_get_d(ev.get(), MPFR_RNDN);
    const double got = v.to_double();
    ASSERT_TRUE(got == expected && std::signbit(got) == std::signbit(expected))
        << describe(v) << ": " << got << ", not " << expected;
  }
}

// The canonical expansion of an MPFR value: part by part, each the double
// nearest to what the parts before it leave.
template <int n>
engine::Expansion<double, n> canonical_expansion(const Mpfr& value) {
  Mpfr rest(4400);
  mpfr_set(rest.get(), value.get(), MPFR_RNDN);
  engine::Expansion<double, n> e;
  for (double& part : e.part) {
    part = mpfr_get_d(rest.get(), MPFR_RNDN);
    mpfr_sub_d(rest.get(), rest.get(), part, MPFR_RNDN);
  }
  return e;
}

TEST(BigFloat, ConvertsExpansionsBothWays) {
  Operands operands(8);
  for (int k = 0; k < 5000; ++k) {
    const BigFloat v = operands.value(int(operands.between(2, 400)), operands.between(-900, 900));
    const Mpfr ev = exact(v);
    const engine::QuadDouble e = v.to_expansion<4>();
    EXPECT_EQ(e, canonical_expansion<4>(ev)) << describe(v);
    const engine::TripleDouble e3 = v.to_expansion<3>();
    EXPECT_EQ(e3, canonical_expansion<3>(ev)) << describe(v);
    // The expansion's sum exactly: here, with these parts, the value itself
    // where four doubles hold it.
    Mpfr sum(4400);
    mpfr_set_zero(sum.get(), 1);
    for (double part : e.part) mpfr_add_d(sum.get(), sum.get(), part, MPFR_RNDN);
    const BigFloat back(e);
    const Mpfr eback = exact(back);
    ASSERT_EQ(mpfr_cmp(eback.get(), sum.get()), 0) << describe(v) << " -> " << describe(back);
    EXPECT_GE(back.precision(), BigFloat::double_precision);
    if (v.precision() <= 212 && v.exponent() - v.precision() >= -1074) {
      EXPECT_TRUE(back == v) << describe(v);
    }
    const int p = operands.precision();
    Mpfr rounded(p);
    mpfr_set(rounded.get(), sum.get(), MPFR_RNDN);
    EXPECT_TRUE(same(BigFloat(e, p), rounded.get())) << describe(v) << " at " << p;
  }
  // Parts far apart: the exact sum takes every bit between them.
  const engine::DoubleDouble sparse = {};
  EXPECT_TRUE(BigFloat(sparse).is_zero());
  engine::DoubleDouble apart;
  apart.part[0] = 1.0;
  apart.part[1] = 0x1p-900;
  const BigFloat whole(apart);
  EXPECT_EQ(whole.precision(), 901);
  EXPECT_TRUE(whole - 1.0 == BigFloat(0x1p-900));
  engine::DoubleDouble cancelling;
  cancelling.part[0] = 1.0;
  cancelling.part[1] = -1.0;
  EXPECT_TRUE(BigFloat(cancelling).is_zero());
}

TEST(BigFloat, ReadsIntegersTimesPowersOfTwoAsMpfrDoes) {
  Operands operands(9);
  for (int k = 0; k < 5000; ++k) {
    std::vector<Limb> magnitude(size_t(operands.between(1, 70)));
    for (Limb& limb : magnitude) limb = operands.next() >> (operands.next() % 64);
    if (k % 10 == 0) magnitude.back() = 0;  // leading limbs of zero
    const int64_t power = operands.between(-5000, 5000);
    const int p = operands.precision();
    Mpfr expected(p), limb(64);
    mpfr_set_zero(expected.get(), 1);
    Mpfr sum(64 * long(magnitude.size()) + 64);
    mpfr_set_zero(sum.get(), 1);
    for (size_t i = 0; i < magnitude.size(); ++i) {
      mpfr_set_ui_2exp(limb.get(), magnitude[i], long(power + 64 * int64_t(i)), MPFR_RNDN);
      mpfr_add(sum.get(), sum.get(), limb.get(), MPFR_RNDN);
    }
    mpfr_set(expected.get(), sum.get(), MPFR_RNDN);
    ASSERT_TRUE(same(BigFloat::from_integer(magnitude, power, false, p), expected.get())) << k;
  }
}

// ---- The formula templates ---------------------------------------------------------------

// An MPFR value of the working precision, exactly v (which has it).
WorkingMpfr working(const BigFloat& v) {
  WorkingMpfr r;
  const Mpfr ev = exact(v);
  mpfr_set(r.get(), ev.get(), MPFR_RNDN);
  return r;
}

TEST(BigFloat, EveryFormulaStepsAsOnMpfr) {
  // Points by basin boundaries, by the origin (where the floor holds) and
  // far out.
  const std::pair<double, double> points[] = {{-0.7436438870371587, 0.1318259042053223}, {0.1, 0.0357208},
                                             {1e-3, -2e-3}, {0.5, 0.5}, {-3.0, 7.0}};
  for (const int precision : {53, 256, 1000, 3400}) {
    WorkingMpfr::use_precision(precision);
    for (int choice = 1; choice <= engine::formula_count; ++choice) {
      with_formula(choice, [&]<class F>() {
        for (const auto& [x0, y0] : points) {
          // A point off the doubles: the double plus a part far below it.
          BigFloat x = BigFloat(x0, precision) + ldexp(BigFloat(0.3, precision), -precision / 2);
          BigFloat y(y0, precision);
          WorkingMpfr rx = working(x), ry = working(y);
          for (int step = 0; step < 12; ++step) {
            F::update(x, y);
            F::update(rx, ry);
            ASSERT_TRUE(same(x, rx.get()) && same(y, ry.get()))
                << "formula " << choice << " at " << precision << " bits from (" << x0 << ", " << y0
                << "), step " << step << ": x " << describe(x) << ", not " << describe(rx.get());
          }
        }
      });
    }
  }
}

// ---- Decimal text ---------------------------------------------------------------------

Mpfr mpfr_of_text(const std::string& text, long precision) {
  Mpfr m(precision);
  mpfr_set_str(m.get(), text.c_str(), 10, MPFR_RNDN);
  return m;
}

// Significant digits as the reader counts them: from the first that is
// not zero to the last written.
int64_t significant_digits(const std::string& text) {
  const std::string mantissa = text.substr(0, text.find_first_of("eE"));
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) return 0;
  return std::count_if(mantissa.begin() + long(first), mantissa.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits of a text but for the zeros that lay out an integer whole.
int64_t digits_of_significand(const std::string& text) {
  if (text.find_first_of(".eE") != std::string::npos) return significant_digits(text);
  const size_t last = text.find_last_not_of('0');
  return last == std::string::npos ? 0 : significant_digits(text.substr(0, last + 1));
}

std::string random_decimal(Operands& random, int most_digits, int64_t exponents) {
  std::string text = random.next() % 2 != 0 ? "-" : random.next() % 8 == 0 ? "+" : "";
  const int digits = int(random.between(1, most_digits));
  const int point = int(random.between(0, digits));
  for (int k = 0; k < digits; ++k) {
    if (k == point && k > 0) text += '.';
    text += char('0' + random.next() % 10);
  }
  if (random.next() % 3 != 0) text += (random.next() % 2 ? "e" : "E") + std::to_string(random.between(-exponents, exponents));
  return text;
}

// The decimal of `digits` significant digits nearest to `v`, MPFR's own.
std::string nearest_decimal(const Mpfr& v, int64_t digits) {
  mpfr_exp_t e10;
  char* text = mpfr_get_str(nullptr, &e10, 10, size_t(digits), v.get(), MPFR_RNDN);
  const std::string decimal = std::string(text) + "e" + std::to_string(long(e10) - digits);
  mpfr_free_str(text);
  return decimal;
}

TEST(BigFloatDecimal, ReadsTheNearestValueAsMpfrDoes) {
  Operands random(10);
  std::vector<std::string> texts = {"0.66666667", "-1.6", "6.28318", "-0.743643887037158704752191506114774",
                                    ".5", "7.", "+4E+2", "1e-990", "-2.5e-300", "1e-100000",
                                    "9.99999999e100000", "123456789012345678901234567890"};
  for (int k = 0; k < 3000; ++k) texts.push_back(random_decimal(random, k % 10 == 0 ? 1000 : 40, 400));
  for (int k = 0; k < 10; ++k) texts.push_back(random_decimal(random, 30, 99000));
  for (const std::string& text : texts) {
    const engine::BigFloatReading own = engine::read_bigfloat(text);
    ASSERT_TRUE(own) << text << ": " << own.problem;
    const int p = engine::decimal_precision(significant_digits(text));
    EXPECT_TRUE(same(own.value, mpfr_of_text(text, p).get())) << text << ": " << describe(own.value);
    const int chosen = random.precision();
    const engine::BigFloatReading at = engine::read_bigfloat(text, chosen);
    ASSERT_TRUE(at) << text;
    EXPECT_TRUE(same(at.value, mpfr_of_text(text, chosen).get())) << text << " at " << chosen;
  }
  const engine::BigFloatReading zero = engine::read_bigfloat("-0.000e5");
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero.value.is_zero() && zero.value.is_negative());
}

TEST(BigFloatDecimal, DigitsReadAtADoublesPrecisionUpTo17ThenAtOneBitMoreThanTheirPowerOfTen) {
  for (int64_t digits = 0; digits <= 5000; digits += digits < 400 ? 1 : 37) {
    // A double's up to 17 digits; beyond, one bit more than 10^digits has.
    Mpfr power(20000);
    mpfr_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(digits), MPFR_RNDN);
    const long bits = long(mpfr_get_exp(power.get()));
    EXPECT_EQ(engine::decimal_precision(digits), digits <= 17 ? 53 : bits + 1) << digits;
  }
}

TEST(BigFloatDecimal, RefusesWhatIsNoDecimal) {
  for (const char* text : {"", "-", "+", ".", "e5", "1e", "1e+", "1.2.3", "abc", "1 ", " 1", "1e5x", "--1", "0x10",
                           "inf", "nan"})
    EXPECT_STREQ(engine::read_bigfloat(text).problem, "not a decimal number") << text;
  for (const char* text : {"1e100001", "1e-100001", "0.01e-99999", "123e99999", "1e999999999999999"})
    EXPECT_STREQ(engine::read_bigfloat(text).problem, "out of range") << text;
  for (const char* text : {"0e999999999", "1e100000", "1e-100000", "0.1e-99999"})
    EXPECT_TRUE(engine::read_bigfloat(text)) << text;
}

TEST(BigFloatDecimal, WritesTheFewestDigitsThatReadBack) {
  Operands operands(11);
  for (int k = 0; k < 3000; ++k) {
    const int64_t exponent = k % 50 == 0 ? operands.between(-332000, 332000) : operands.between(-1200, 60);
    const BigFloat v = operands.value(k % 20 == 0 ? int(operands.between(1000, 3500)) : int(operands.between(2, 400)),
                                      exponent);
    const std::string text = engine::decimal_text(v);
    const engine::BigFloatReading back = engine::read_bigfloat(text);
    ASSERT_TRUE(back) << text;
    ASSERT_TRUE(back.value == v) << describe(v) << " wrote " << text << ", read " << describe(back.value);
    // One digit less, the nearest such decimal (MPFR's own), reads as
    // something else. (Integers written whole may have more digits than
    // they need, for they are read with them all.)
    const int64_t digits = significant_digits(text);
    if (digits < 2 || (text.find_first_of(".e") == std::string::npos && text.back() == '0')) continue;
    const Mpfr ev = exact(v);
    const std::string candidate = nearest_decimal(ev, digits - 1);
    const Mpfr read_shorter = mpfr_of_text(candidate, engine::decimal_precision(digits - 1));
    EXPECT_NE(mpfr_cmp(read_shorter.get(), ev.get()), 0) << text << " but " << candidate;
  }
}

TEST(BigFloatDecimal, TextReadsBackInNoMoreDigits) {
  Operands random(12);
  for (int k = 0; k < 2000; ++k) {
    const std::string text = random_decimal(random, k % 10 == 0 ? 1000 : 60, k % 100 == 0 ? 90000 : 300);
    const engine::BigFloatReading read = engine::read_bigfloat(text);
    ASSERT_TRUE(read) << text;
    const std::string written = engine::decimal_text(read.value);
    const engine::BigFloatReading again = engine::read_bigfloat(written);
    ASSERT_TRUE(again) << written;
    EXPECT_TRUE(again.value == read.value) << text << " -> " << written;
    if (written.find_first_of(".e") != std::string::npos || written.back() != '0') {
      EXPECT_LE(significant_digits(written), std::max<int64_t>(1, significant_digits(text)))
          << text << " -> " << written;
    }
  }
}

// Texts whose meaning needs more bits than their digits tell: read at the
// larger precision, and written in the fewest digits that read back so,
// which for a value read from a short text is that text.
TEST(BigFloatDecimal, AtLeastAPrecisionReadsAsMpfrAndWritesTheFewestDigitsThatReadBack) {
  Operands random(14);
  for (int k = 0; k < 1500; ++k) {
    const int least = int(random.between(53, k % 10 == 0 ? 4000 : 400));
    const std::string text = random_decimal(random, k % 3 == 0 ? 3 : k % 10 == 0 ? 700 : 60, 300);
    const engine::BigFloatReading read = engine::read_bigfloat_at_least(text, least);
    ASSERT_TRUE(read) << text;
    const long p = std::max<long>(least, engine::decimal_precision(significant_digits(text)));
    EXPECT_TRUE(same(read.value, mpfr_of_text(text, p).get())) << text << " at " << least;
    // Written, and read back at the same least precision: the same value,
    // in no more digits than the text had.
    const std::string written = engine::decimal_text_at_least(read.value, least);
    const engine::BigFloatReading again = engine::read_bigfloat_at_least(written, least);
    ASSERT_TRUE(again) << written;
    EXPECT_TRUE(again.value == read.value) << text << " at " << least << " -> " << written;
    if (written.find_first_of(".e") != std::string::npos || written.back() != '0') {
      EXPECT_LE(significant_digits(written), std::max<int64_t>(1, significant_digits(text)))
          << text << " at " << least << " -> " << written;
    }
  }
  for (int k = 0; k < 1000; ++k) {
    const int least = int(random.between(53, 1200));
    const BigFloat v = random.value(random.precision(), random.between(-400, 10));
    const std::string text = engine::decimal_text_at_least(v, least);
    const engine::BigFloatReading back = engine::read_bigfloat_at_least(text, least);
    ASSERT_TRUE(back) << text;
    ASSERT_TRUE(back.value == v) << describe(v) << " at " << least << " wrote " << text;
    // One digit less, the nearest such decimal, reads as something else.
    const int64_t digits = significant_digits(text);
    if (digits < 2 || (text.find_first_of(".e") == std::string::npos && text.back() == '0')) continue;
    const Mpfr ev = exact(v);
    const std::string candidate = nearest_decimal(ev, digits - 1);
    const long p = std::max<long>(least, engine::decimal_precision(digits - 1));
    EXPECT_NE(mpfr_cmp(mpfr_of_text(candidate, p).get(), ev.get()), 0)
        << text << " at " << least << " but " << candidate;
  }
  for (const char* text : {"0.3", "-1.6", "0.38397190501464", "7.5e-31", "123"})
    EXPECT_EQ(engine::decimal_text_at_least(engine::read_bigfloat_at_least(text, 700).value, 700), text);
}

TEST(BigFloatDecimal, WritesDoublesAsJavaScriptDoes) {
  const std::pair<double, const char*> laid_out[] = {
      {1.5, "1.5"},         {-0.7436438870371587, "-0.7436438870371587"},
      {1e21, "1e+21"},      {1e20, "100000000000000000000"},
      {1e-6, "0.000001"},   {1e-7, "1e-7"},
      {1.5e-30, "1.5e-30"}, {-0.0, "-0"},
      {0.0, "0"},           {123456789.0, "123456789"},
      {5e-05, "0.00005"},   {0.1, "0.1"},
      {-1.6, "-1.6"},       {2.5e-300, "2.5e-300"},
  };
  for (const auto& [d, text] : laid_out) EXPECT_EQ(engine::decimal_text(BigFloat(d)), text) << d;
  Operands operands(13);
  for (int k = 0; k < 5000; ++k) {
    // Not the subnormals: here they read at 53 bits, not on their coarser grid.
    const double d = operands.any_double();
    if (std::fabs(d) < 0x1p-1022) continue;
    // The fewest digits with which printf's text reads back as d.
    int digits = 1;
    char text[64];
    for (;; ++digits) {
      std::snprintf(text, sizeof text, "%.*e", digits - 1, d);
      if (std::strtod(text, nullptr) == d) break;
    }
    const std::string ours = engine::decimal_text(BigFloat(d));
    if (d != 0) {
      EXPECT_EQ(digits_of_significand(ours), digits) << d << ": " << ours << " against " << text;
    }
    EXPECT_EQ(std::strtod(ours.c_str(), nullptr), d) << ours;
  }
  // Trailing zeros where the value needs the precision that they bring.
  const BigFloat power(engine::read_bigfloat("1e30", 100).value);
  EXPECT_EQ(engine::decimal_text(power), "1.00000000000000000000e+30");
}

TEST(BigFloatDecimal, WritesFixedDecimalsAsPrintfAndMpfrDo) {
  Operands operands(14);
  char expected[4096];
  for (int k = 0; k < 4000; ++k) {
    const int decimals = int(operands.between(0, 40));
    const double d = operands.any_double();
    std::snprintf(expected, sizeof expected, "%.*f", decimals, d);
    EXPECT_EQ(engine::fixed_decimal_text(BigFloat(d), decimals), expected) << d;
    const BigFloat v = operands.value(int(operands.between(2, 700)), operands.between(-200, 100));
    const Mpfr ev = exact(v);
    mpfr_snprintf(expected, sizeof expected, "%.*RNf", decimals, ev.get());
    EXPECT_EQ(engine::fixed_decimal_text(v, decimals), expected) << describe(v);
  }
  EXPECT_EQ(engine::fixed_decimal_text(BigFloat(-0.0), 2), "-0.00");
  EXPECT_EQ(engine::fixed_decimal_text(BigFloat(2.5), 0), "2");
  EXPECT_EQ(engine::fixed_decimal_text(BigFloat(0.125), 2), "0.12");
}

// ---- Constants -------------------------------------------------------------------------

TEST(BigFloatConstants, PiAndTheHalfTurnsCosinesAndSinesAsMpfrRoundsThem) {
  Operands operands(15);
  std::vector<int> precisions = {2, 3, 53, 64, 106, 212, 256, 1000, 2000, 3400, 4096};
  for (int k = 0; k < 30; ++k) precisions.push_back(int(operands.between(2, 4200)));
  for (const int p : precisions) {
    Mpfr expected(p);
    mpfr_const_pi(expected.get(), MPFR_RNDN);
    EXPECT_TRUE(same(engine::pi(p), expected.get())) << p << " bits";
    const engine::HalfTurnConstants c = engine::half_turn_constants(p);
    Mpfr turn(53), twice(53);
    mpfr_set_d(turn.get(), 3.14159265358, MPFR_RNDN);
    mpfr_set_d(twice.get(), 2 * 3.14159265358, MPFR_RNDN);
    const std::pair<const BigFloat*, Mpfr> functions[] = {
        {&c.cos_c, [&] { Mpfr m(p); mpfr_cos(m.get(), turn.get(), MPFR_RNDN); return m; }()},
        {&c.sin_c, [&] { Mpfr m(p); mpfr_sin(m.get(), turn.get(), MPFR_RNDN); return m; }()},
        {&c.cos_2c, [&] { Mpfr m(p); mpfr_cos(m.get(), twice.get(), MPFR_RNDN); return m; }()},
        {&c.sin_2c, [&] { Mpfr m(p); mpfr_sin(m.get(), twice.get(), MPFR_RNDN); return m; }()},
    };
    for (const auto& [ours, theirs] : functions)
      EXPECT_TRUE(same(*ours, theirs.get())) << p << " bits: " << describe(*ours) << ", not " << describe(theirs.get());
    Mpfr half_pi(p), rest(p), wide_pi(3 * p + 200);
    mpfr_const_pi(half_pi.get(), MPFR_RNDN);
    mpfr_div_2ui(half_pi.get(), half_pi.get(), 1, MPFR_RNDN);
    EXPECT_TRUE(same(c.half_pi, half_pi.get())) << p;
    mpfr_const_pi(wide_pi.get(), MPFR_RNDN);
    mpfr_div_2ui(wide_pi.get(), wide_pi.get(), 1, MPFR_RNDN);
    mpfr_sub(wide_pi.get(), wide_pi.get(), half_pi.get(), MPFR_RNDN);
    mpfr_set(rest.get(), wide_pi.get(), MPFR_RNDN);
    EXPECT_TRUE(same(c.half_pi_rest, rest.get())) << p;
  }
  // The wide types' own constants, which came from MPFR at 2000 bits.
  const engine::HalfTurnConstants c = engine::half_turn_constants(2000);
  const engine::InversionConstants& wide = engine::inversion_constants;
  EXPECT_EQ(c.cos_c.to_expansion<4>(), engine::from_parts<4>(wide.cos_c));
  EXPECT_EQ(c.sin_c.to_expansion<4>(), engine::from_parts<4>(wide.sin_c));
  EXPECT_EQ(c.cos_2c.to_expansion<4>(), engine::from_parts<4>(wide.cos_2c));
  EXPECT_EQ(c.sin_2c.to_expansion<4>(), engine::from_parts<4>(wide.sin_2c));
}

}  // namespace
