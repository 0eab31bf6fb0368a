// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point type of any precision against MPFR, in the same run:
// the formula templates instantiated on each, MPFR's values taken from a
// pool (tests/mpfr_value.h) so that neither side allocates a temporary
// where it need not.
//
//   Formula/g_step/<bits>: one update of formula g (order 9, some 80
//     products and two quotients), at 256 and 3400 bits;
//   Formula/a_orbit/192: 256 updates of formula a at 192 bits, each point
//     kept, as a reference orbit is;
//   Operation/<op>/<bits>: one product, sum, quotient or product by a
//     double;
//   Text/read, Text/write/<digits>/<magnitude>: a decimal of so many
//     digits read at the precision of its digits, and the value written
//     (MPFR: the digits that read back at the same precision).
//
// Each name ends in /bigfloat or /mpfr; the ratio of their times is the
// figure that counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/bigfloat.h"
#include "engine/bigfloat_decimal.h"
#include "engine/standard.h"
#include "tests/mpfr_value.h"

namespace {

using engine::BigFloat;

// A point by formula g's basin boundary, and its neighbour for a.
constexpr double start_x = -0.7436438870371587, start_y = 0.1318259042053223;

// d plus a third of 2^-40: every bit of the mantissa at work, as in an
// orbit's points (MPFR skips limbs of zeros).
template <class V>
V at(double d, int bits) {
  if constexpr (std::is_same_v<V, BigFloat>) {
    return BigFloat(d, bits) + BigFloat(0x1p-40, bits) / 3.0;
  } else {
    WorkingMpfr::use_precision(bits);
    return V(d) + V(0x1p-40) / V(3.0);
  }
}

template <class V>
void g_step(benchmark::State& state) {
  const int bits = int(state.range(0));
  V x = at<V>(start_x, bits), y = at<V>(start_y, bits);
  const V x0 = x, y0 = y;
  int steps = 0;
  for (auto _ : state) {
    engine::Standard<9>::update(x, y);
    // Back to the start before the orbit settles on a root.
    if (++steps % 64 == 0) {
      x = x0;
      y = y0;
    }
    benchmark::DoNotOptimize(&x);
  }
}

template <class V>
void a_orbit(benchmark::State& state) {
  const int bits = int(state.range(0));
  const V x0 = at<V>(start_x, bits), y0 = at<V>(start_y, bits);
  std::vector<V> orbit(2 * 256);
  for (auto _ : state) {
    V x = x0, y = y0;
    for (int step = 0; step < 256; ++step) {
      engine::Standard<3>::update(x, y);
      orbit[size_t(2 * step)] = x;
      orbit[size_t(2 * step + 1)] = y;
    }
    benchmark::DoNotOptimize(orbit.data());
  }
}

template <class V, class Operation>
void operation(benchmark::State& state, Operation op) {
  const int bits = int(state.range(0));
  const V a = at<V>(start_x, bits), b = at<V>(start_y, bits);
  for (auto _ : state) {
    V r = op(a, b);
    benchmark::DoNotOptimize(&r);
  }
}

void with_both(const char* name, void (*ours)(benchmark::State&), void (*theirs)(benchmark::State&),
               std::initializer_list<int64_t> precisions) {
  for (int64_t bits : precisions) {
    benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(bits) + "/bigfloat").c_str(), ours)
        ->Arg(bits);
    benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(bits) + "/mpfr").c_str(), theirs)
        ->Arg(bits);
  }
}

template <class V>
void product(benchmark::State& s) {
  operation<V>(s, [](const V& a, const V& b) { return a * b; });
}
template <class V>
void square(benchmark::State& s) {
  operation<V>(s, [](const V& a, const V&) { return a * a; });
}
template <class V>
void sum(benchmark::State& s) {
  operation<V>(s, [](const V& a, const V& b) { return a + b; });
}
template <class V>
void quotient(benchmark::State& s) {
  operation<V>(s, [](const V& a, const V& b) { return a / b; });
}
template <class V>
void by_double(benchmark::State& s) {
  operation<V>(s, [](const V& a, const V&) { return 0.88888888 * a; });
}

// A decimal of `digits` digits about 10^magnitude.
std::string decimal_of(int digits, int magnitude) {
  std::string text = "-0.";
  for (int k = 0; k < digits; ++k) text += char('1' + (k * 7) % 9);
  return text + "e" + std::to_string(magnitude + 1);
}

// Reading a decimal at the precision of its digits, and writing the value
// read: what a window of that many digits costs in and out.
void read_text(benchmark::State& state, bool ours) {
  const std::string text = decimal_of(int(state.range(0)), int(state.range(1)));
  const int bits = engine::decimal_precision(state.range(0));
  Mpfr theirs(bits);
  for (auto _ : state) {
    if (ours) {
      benchmark::DoNotOptimize(engine::read_bigfloat(text));
    } else {
      mpfr_set_str(theirs.get(), text.c_str(), 10, MPFR_RNDN);
      benchmark::DoNotOptimize(theirs.get());
    }
  }
}

void write_text(benchmark::State& state, bool ours) {
  const std::string text = decimal_of(int(state.range(0)), int(state.range(1)));
  const BigFloat value = engine::read_bigfloat(text).value;
  Mpfr theirs(value.precision());
  mpfr_set_str(theirs.get(), text.c_str(), 10, MPFR_RNDN);
  for (auto _ : state) {
    if (ours) {
      benchmark::DoNotOptimize(engine::decimal_text(value));
    } else {
      // MPFR's digits for a round trip at the same precision.
      mpfr_exp_t exponent;
      char* digits = mpfr_get_str(nullptr, &exponent, 10, 0, theirs.get(), MPFR_RNDN);
      benchmark::DoNotOptimize(digits);
      mpfr_free_str(digits);
    }
  }
}

void texts_of_both(const char* name, void (*text)(benchmark::State&, bool), int digits, int magnitude) {
  for (const bool ours : {true, false})
    benchmark::RegisterBenchmark(
        (std::string(name) + "/" + std::to_string(digits) + "_digits/1e" + std::to_string(magnitude) +
         (ours ? "/bigfloat" : "/mpfr"))
            .c_str(),
        [=](benchmark::State& state) { text(state, ours); })
        ->Args({digits, magnitude});
}

const bool registered = [] {
  with_both("Formula/g_step", g_step<BigFloat>, g_step<WorkingMpfr>, {256, 512, 3400});
  with_both("Formula/a_orbit", a_orbit<BigFloat>, a_orbit<WorkingMpfr>, {192});
  with_both("Operation/product", product<BigFloat>, product<WorkingMpfr>, {192, 256, 512, 1024, 3400});
  with_both("Operation/square", square<BigFloat>, square<WorkingMpfr>, {256, 3400});
  with_both("Operation/sum", sum<BigFloat>, sum<WorkingMpfr>, {192, 256, 512, 1024, 3400});
  with_both("Operation/quotient", quotient<BigFloat>, quotient<WorkingMpfr>, {256, 3400});
  with_both("Operation/by_double", by_double<BigFloat>, by_double<WorkingMpfr>, {256, 3400});
  with_both("Operation/product", product<BigFloat>, product<WorkingMpfr>, {4096, 16384});
  for (const auto& [digits, magnitude] : {std::pair{20, -20}, std::pair{300, -300}, std::pair{1000, -990},
                                          std::pair{30, -99990}}) {
    texts_of_both("Text/read", read_text, digits, magnitude);
    texts_of_both("Text/write", write_text, digits, magnitude);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
