// SPDX-License-Identifier: GPL-3.0-or-later
// The wider number types against MPFR at 1200 bits, where every operand and
// every exact result is held exactly: each operation within its bound,
// results whose parts each outweigh the rest, comparisons as the values
// compare, constants carried exactly; and the same operations on a vector
// type, with and without a fused multiply-add, lane for lane the scalar
// results bit for bit.
#include "engine/expansion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/wide.h"
#include "tests/mpfr_real.h"

namespace {

using engine::Expansion;
using Exact = Real<1200>;

template <int n>
using Wide = Expansion<double, n>;

// Every operation's error is at most 2^-(53n - 5) of its scale: 32 units of
// the last part's level (the measured worst cases are 2^-103.2, 2^-156.3
// and 2^-207.5 of a division, 2^-103.7, 2^-156.5 and 2^-209.0 of a product).
constexpr int bound_exponent(int n) { return -(53 * n - 5); }

// Random operands: canonical expansions of random values of every sign and
// of magnitudes from 2^-40 to 2^40, and sums of them and their negatives
// nudged at one level, whose differences cancel down to that level.
class Operands {
 public:
  explicit Operands(uint64_t seed) : random_(seed) {}

  template <int n>
  Wide<n> next() {
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    Exact v = 0.0;
    for (int k = 0; k < n + 2; ++k) {
      const double part = std::ldexp(mantissa(random_) * (random_() % 2 != 0 ? 1 : -1), -53 * k);
      v = v + Exact(part);
    }
    v = v * Exact(std::ldexp(1.0, exponent(random_)));
    return v.template expansion<n>();
  }

  // -a with its value moved by about 2^-(53 level) of itself.
  template <int n>
  Wide<n> nearly_opposite(const Wide<n>& a, int level) {
    std::uniform_real_distribution<double> nudge(-1.0, 1.0);
    const Exact v = -Exact(a) * (Exact(1.0) + Exact(std::ldexp(nudge(random_), -53 * level - 3)));
    return v.template expansion<n>();
  }

  double next_double() { return next<2>().part[0]; }
  uint64_t bits() { return random_(); }

 private:
  std::mt19937_64 random_;
};

// log2 of |got - exact| / scale; -inf when exact.
template <int n>
double error_exponent(const Wide<n>& got, const Exact& exact, const Exact& scale) {
  const Exact error = abs(Exact(got) - exact);
  if (error.is_zero()) return -std::numeric_limits<double>::infinity();
  return log2_magnitude(error / scale);
}

struct Operation {
  const char* name;
  bool scaled_by_operands;  // sums: the error is measured against |a| + |b|
};

template <int n>
void check_operations() {
  Operands operands(100 + n);
  const Operation operations[] = {{"a + b", true},  {"a - b", true},  {"a * b", false},
                                  {"d * b", false}, {"a * d", false}, {"a / b", false},
                                  {"d / b", false}, {"a / d", false}, {"reciprocal(b)", false}};
  double worst[std::size(operations)];
  for (double& w : worst) w = -std::numeric_limits<double>::infinity();
  for (int k = 0; k < 4000; ++k) {
    const Wide<n> a = operands.next<n>();
    // One pair in three cancels down to a level.
    const Wide<n> b = k % 3 == 0 ? operands.nearly_opposite(a, k / 3 % n) : operands.next<n>();
    const double d = operands.next_double();
    const Exact ea(a), eb(b), ed(d);
    const Exact sum_scale = abs(ea) + abs(eb);
    const std::pair<Wide<n>, Exact> results[] = {
        {a + b, ea + eb}, {a - b, ea - eb}, {a * b, ea * eb},
        {d * b, ed * eb}, {a * d, ea * ed}, {a / b, ea / eb},
        {d / b, ed / eb}, {a / d, ea / ed}, {reciprocal(b), Exact(1.0) / eb}};
    for (size_t op = 0; op < std::size(operations); ++op) {
      const Exact& exact = results[op].second;
      const double e = error_exponent(results[op].first, exact,
                                      operations[op].scaled_by_operands ? sum_scale : abs(exact));
      worst[op] = std::max(worst[op], e);
    }
  }
  for (size_t op = 0; op < std::size(operations); ++op)
    EXPECT_LE(worst[op], bound_exponent(n))
        << n << " doubles, " << operations[op].name << ": error 2^" << worst[op];
}

TEST(Expansion, EachOperationIsWithinItsBound) {
  check_operations<2>();
  check_operations<3>();
  check_operations<4>();
}

// Each part that is not zero outweighs the sum of those after it, and the
// first is the value to within half a unit of its last bit: what comparison
// and the next operation's levels rely on.
template <int n>
void check_normalised(const Wide<n>& r, const std::string& what) {
  for (int k = 0; k < n - 1; ++k) {
    if (r.part[k] == 0) continue;
    Exact rest = 0.0;
    for (int j = k + 1; j < n; ++j) rest = rest + Exact(r.part[j]);
    EXPECT_TRUE(abs(rest) < abs(Exact(r.part[k]))) << what << ": part " << k;
  }
  if (std::isfinite(r.part[0]) && r.part[0] != 0) {
    const double unit = std::ldexp(1.0, std::ilogb(r.part[0]) - 52);
    EXPECT_FALSE(abs(Exact(r) - Exact(r.part[0])) > Exact(unit / 2)) << what;
  }
}

template <int n>
void check_results_normalised() {
  Operands operands(200 + n);
  for (int k = 0; k < 2000; ++k) {
    const Wide<n> a = operands.next<n>();
    const Wide<n> b = k % 2 == 0 ? operands.nearly_opposite(a, k / 2 % n) : operands.next<n>();
    const double d = operands.next_double();
    check_normalised(a + b, "sum");
    check_normalised(a - b, "difference");
    check_normalised(a * b, "product");
    check_normalised(d * b, "product by a double");
    check_normalised(a / b, "quotient");
  }
}

TEST(Expansion, ResultsHavePartsThatOutweighTheRest) {
  check_results_normalised<2>();
  check_results_normalised<3>();
  check_results_normalised<4>();
}

template <int n>
void check_comparisons() {
  Operands operands(300 + n);
  int wrong = 0;
  for (int k = 0; k < 4000; ++k) {
    const Wide<n> a = operands.next<n>();
    // Values that differ only in a lower part, and results of arithmetic.
    Wide<n> b = a;
    if (k % 3 == 0) b.part[1 + k / 3 % (n - 1)] = operands.next<n>().part[0] * 1e-40;
    if (k % 3 == 1) b = (a * operands.next<n>()) / operands.next<n>();
    const Wide<n> c = (k % 3 == 1) ? (a * 3.0) / 3.0 : a;
    const Exact ec(c), eb(b);
    const bool less = less_than(c, b), negative = engine::negative(c);
    if (k % 3 != 1 || abs(ec - eb) > abs(ec) * Exact(std::ldexp(1.0, -50))) {
      wrong += less != (ec < eb);
      wrong += less_than(b, c) != (eb < ec);
    }
    wrong += negative != (ec.sign() < 0);
    wrong += !(Exact(absolute(c)) == abs(ec));
  }
  EXPECT_EQ(wrong, 0) << n << " doubles";
}

TEST(Expansion, ComparesAsTheValuesDo) {
  check_comparisons<2>();
  check_comparisons<3>();
  check_comparisons<4>();
  const engine::QuadDouble nan(std::numeric_limits<double>::quiet_NaN()), one(1.0);
  EXPECT_FALSE(less_than(nan, one));
  EXPECT_FALSE(less_than(one, nan));
  EXPECT_TRUE(std::isnan(maximum(one, nan).part[0])) << "b when either is a NaN, as maxpd";
  EXPECT_EQ(maximum(nan, one).part[0], 1.0);
}

TEST(Expansion, ConstantsAreCarriedExactly) {
  const engine::QuadDouble c(0.66666667);
  EXPECT_EQ(c.part[0], 0.66666667);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(c.part[k], 0.0);
  // Exact products stay exact: 0.75 · 4 and a double times a power of two.
  EXPECT_TRUE(Exact(0.75 * engine::QuadDouble(4.0)) == Exact(3.0));
  const engine::QuadDouble x = engine::QuadDouble(1.0) / 3.0;
  EXPECT_TRUE(Exact(x * 8.0) == Exact(x) * Exact(8.0));
}

TEST(Expansion, ZerosAndNonNumbersRunThrough) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const engine::QuadDouble zero(0.0), x = engine::QuadDouble(2.0) / 3.0;
  for (const engine::QuadDouble& r : {zero * x, x * zero, zero + zero, zero / x, x - x})
    for (double part : r.part) EXPECT_EQ(part, 0.0);
  for (const engine::QuadDouble& r : {engine::QuadDouble(nan) * x, x + engine::QuadDouble(nan),
                                      x / zero - x / zero, engine::QuadDouble(inf) * zero})
    EXPECT_TRUE(std::isnan(r.part[0]));
}

// ---- Lanes ---------------------------------------------------------------------------

// Four doubles a vector, each operation lane by lane; with a fused
// multiply-subtract (std::fma on each lane) or without.
template <bool fused>
struct TestLanes {
  static constexpr int width = 4;
  double lane[4];

  TestLanes() = default;
  TestLanes(double d) : lane{d, d, d, d} {}  // NOLINT: broadcast

  template <class Operation>
  static TestLanes each(const Operation& operation) {
    TestLanes r;
    for (int k = 0; k < 4; ++k) r.lane[k] = operation(k);
    return r;
  }
  friend TestLanes operator+(const TestLanes& a, const TestLanes& b) {
    return each([&](int k) { return a.lane[k] + b.lane[k]; });
  }
  friend TestLanes operator-(const TestLanes& a, const TestLanes& b) {
    return each([&](int k) { return a.lane[k] - b.lane[k]; });
  }
  friend TestLanes operator*(const TestLanes& a, const TestLanes& b) {
    return each([&](int k) { return a.lane[k] * b.lane[k]; });
  }
  friend TestLanes operator/(const TestLanes& a, const TestLanes& b) {
    return each([&](int k) { return a.lane[k] / b.lane[k]; });
  }
  friend TestLanes fused_multiply_subtract(const TestLanes& a, const TestLanes& b,
                                           const TestLanes& c) {
    return each([&](int k) { return std::fma(a.lane[k], b.lane[k], -c.lane[k]); });
  }
  struct Mask {
    bool lane[4];
  };
  friend Mask less_than(const TestLanes& a, const TestLanes& b) {
    return {{a.lane[0] < b.lane[0], a.lane[1] < b.lane[1], a.lane[2] < b.lane[2],
             a.lane[3] < b.lane[3]}};
  }
  friend Mask equal(const TestLanes& a, const TestLanes& b) {
    return {{a.lane[0] == b.lane[0], a.lane[1] == b.lane[1], a.lane[2] == b.lane[2],
             a.lane[3] == b.lane[3]}};
  }
  friend TestLanes select(const Mask& m, const TestLanes& a, const TestLanes& b) {
    return each([&](int k) { return m.lane[k] ? a.lane[k] : b.lane[k]; });
  }
};

}  // namespace

template <>
inline constexpr bool engine::has_fused_multiply_add<TestLanes<true>> = true;

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <int n, bool fused>
void check_lanes() {
  using Lanes = Expansion<TestLanes<fused>, n>;
  Operands operands(400 + n);
  int wrong = 0;
  for (int k = 0; k < 1000; ++k) {
    Wide<n> a[4], b[4];
    double d = operands.next_double();
    Lanes va, vb;
    for (int lane = 0; lane < 4; ++lane) {
      a[lane] = operands.next<n>();
      b[lane] = lane % 2 == 0 ? operands.nearly_opposite(a[lane], lane / 2) : operands.next<n>();
      for (int p = 0; p < n; ++p) {
        va.part[p].lane[lane] = a[lane].part[p];
        vb.part[p].lane[lane] = b[lane].part[p];
      }
    }
    const std::pair<Lanes, std::function<Wide<n>(const Wide<n>&, const Wide<n>&)>> cases[] = {
        {va + vb, [](auto& x, auto& y) { return x + y; }},
        {va - vb, [](auto& x, auto& y) { return x - y; }},
        {va * vb, [](auto& x, auto& y) { return x * y; }},
        {d * vb, [d](auto&, auto& y) { return d * y; }},
        {va / vb, [](auto& x, auto& y) { return x / y; }},
        {d / vb, [d](auto&, auto& y) { return d / y; }},
        {absolute(va - vb), [](auto& x, auto& y) { return absolute(x - y); }},
        {select(less_than(va, vb), va, vb),
         [](auto& x, auto& y) { return less_than(x, y) ? x : y; }},
    };
    for (const auto& [vector, scalar] : cases)
      for (int lane = 0; lane < 4; ++lane) {
        const Wide<n> expected = scalar(a[lane], b[lane]);
        for (int p = 0; p < n; ++p)
          wrong += !same_bits(vector.part[p].lane[lane], expected.part[p]);
      }
  }
  EXPECT_EQ(wrong, 0) << n << " doubles, " << (fused ? "with" : "without")
                      << " a fused multiply-subtract";
}

TEST(Expansion, EachLaneOfAVectorIsTheScalarResult) {
  check_lanes<2, true>();
  check_lanes<2, false>();
  check_lanes<3, true>();
  check_lanes<3, false>();
  check_lanes<4, true>();
  check_lanes<4, false>();
}

}  // namespace
