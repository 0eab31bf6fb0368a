// SPDX-License-Identifier: GPL-3.0-or-later
// The lane kernels of every instruction set against the pixel loop, bit for
// bit: every formula from start points of every kind, and lanes emptied and
// refilled at every moment of their neighbours' lives; and deep pixels
// perturbed from a reference orbit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/bigfloat_decimal.h"
#include "engine/catalogue.h"
#include "engine/dispatch.h"
#include "engine/formulas.h"
#include "engine/inversion.h"
#include "engine/perturbed_picture.h"
#include "engine/pixel.h"
#include "formula_by_choice.h"

namespace engine {

// A unit is named by its name in the tests' parameters.
void PrintTo(const LaneUnit& unit, std::ostream* out) { *out << unit.name; }

}  // namespace engine

namespace {

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A NaN's sign and payload are not part of a pixel's outcome; its being a
// NaN is.
bool agrees(double a, double b) { return same(a, b) || (std::isnan(a) && std::isnan(b)); }

// The kind of processor this test is built for, as the lane units name it.
constexpr const char* this_build =
#if defined(__x86_64__)
    "x86-64";
#elif defined(__aarch64__)
    "AArch64";
#else
    "another processor";
#endif

// Each test runs on the kernels of one lane unit, and is skipped, saying
// why, where the build is for another processor or the CPU lacks the unit.
// A unit of this build's own processor must have kernels.
class EveryUnit : public testing::TestWithParam<engine::LaneUnit> {
 protected:
  void SetUp() override {
    const engine::LaneUnit& unit = GetParam();
    if (unit.kernels() == nullptr) {
      ASSERT_STRNE(unit.processors, this_build)
          << "a build for " << this_build << " without " << unit.name << " kernels";
      GTEST_SKIP() << "no " << unit.name << " lanes in a build for " << this_build
                   << ": they are built for " << unit.processors;
    }
    if (!unit.present()) GTEST_SKIP() << "this CPU lacks " << unit.needs;
    kernels = unit.kernels();
    name = unit.name;
  }

  const engine::KernelSet* kernels = nullptr;
  std::string name;
};

// Start points of every kind: a grid over the plane, the axes, the origin,
// points under the floor, far out, and out of the double range.
std::vector<std::pair<double, double>> start_points() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::pair<double, double>> points = {// clang-format off
      {0, 0},     {-0.0, 0},  {1, 0},       {-1, 0},     {0, 1},     {0, -1},     {1e-3, 2e-3},
      {1e19, 1},  {-1e30, 0}, {1e200, 1e200}, {1e308, -1e308}, {inf, 0}, {0, -inf}, {nan, nan},
                                                   // clang-format on
                                                   {nan, 0.5},
                                                   {5e-324, 0},
                                                   {1e-160, 1e-160},
                                                   {0.5, 0.5},
                                                   {-0.25, 0},
                                                   {2, 1},
                                                   {1, 0.25}};
  for (int i = -20; i <= 20; ++i)
    for (int j = -15; j <= 15; ++j) points.push_back({i * 0.17, j * 0.13});
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> coordinate(-3.5, 3.5);
  for (int k = 0; k < 1500; ++k) points.push_back({coordinate(random), coordinate(random)});
  // Inverted points near the origin: thrown far out.
  for (int k = 0; k < 64; ++k) {
    double x = coordinate(random) * 1e-12, y = coordinate(random) * 1e-15;
    engine::invert(x, y);
    points.push_back({x, y});
  }
  return points;
}

TEST_P(EveryUnit, EveryKernelEndsEachPixelAsThePixelLoop) {
  const auto points = start_points();
  // Counts that leave partial vectors and idle slots at the end, under the
  // least step limit, the default and one past it.
  for (const int limit : {engine::least_step_limit, engine::step_limit, 1000})
    for (int count : {int(points.size()), 1, 3, 5, 37}) {
      const int size = engine::padded(count);
      std::vector<double> start_x(size_t(size), 0.0), start_y(size_t(size), 0.0);
      for (int i = 0; i < count; ++i)
        std::tie(start_x[size_t(i)], start_y[size_t(i)]) = points[size_t(i)];
      each_formula(engine::CatalogueFormulas{}, [&]<class F>() {
        std::vector<int> step(size_t(size), -1);
        std::vector<double> last_x(static_cast<size_t>(size)), last_y(static_cast<size_t>(size));
        kernels->formulas[size_t(engine::choice_of<F> - 1)](start_x.data(), start_y.data(), count,
                                                            limit, step.data(), last_x.data(),
                                                            last_y.data());
        int wrong = 0;
        for (int i = 0; i < count; ++i) {
          const engine::Pixel pixel =
              engine::iterate<F>(start_x[size_t(i)], start_y[size_t(i)], limit);
          if ((pixel.step != step[size_t(i)] || !agrees(pixel.x, last_x[size_t(i)]) ||
               !agrees(pixel.y, last_y[size_t(i)])) &&
              ++wrong <= 3)
            ADD_FAILURE() << name << " " << engine::formula(engine::choice_of<F>).name << " from ("
                          << start_x[size_t(i)] << ", " << start_y[size_t(i)] << "): step "
                          << step[size_t(i)] << " at (" << last_x[size_t(i)] << ", "
                          << last_y[size_t(i)] << "), the loop gives " << pixel.step << " at ("
                          << pixel.x << ", " << pixel.y << ")";
        }
        EXPECT_EQ(wrong, 0) << name << " " << engine::formula(engine::choice_of<F>).name
                            << " limit " << limit;
      });
    }
}

// Deep windows where the perturbation's decisions are hardest, a few tiles
// each: windows about points of basin boundaries, under the inversion, on
// formula x's convergence margin, across formula k's floor at its first
// update, and across the imaginary axis under level decomposition.
struct DeepWindow {
  char letter;
  const char* x;
  const char* y;
  const char* side;
  bool inversion;
};
// clang-format off
const DeepWindow deep_windows[] = {
  {'a', "0.383971905014640306254640670975053382109110915788721429385", "-0.78333333333333321490954404", "1e-30", false},
  {'a', "0.58033741566035659139341623828699728682111320018475182785193889483", "-0.78333333333333321490954404", "1e-30", true},
  {'d', "-1.249969169400902134309166808839255784944749193585993402302159078895", "-0.78333333333333321490954404", "1e-20", false},
  {'g', "0.453774357570728335088141605768510458282787363841438336325617685523", "0.41666666666666674068153497", "1e-20", false},
  {'g', "-0.848719020402860764985040564094735870709841262834099393508734640727", "0.016666666666666607454772020", "1e-30", true},
  {'p', "8.66180845598095019265094326210081565962601870924893529400471574274e-53", "0.93333333333333357018091192", "1e-45", false},
  {'t', "-1.00484373325811926174158944299377766222594400673286029024283750434e-28", "-0.96666666666666656304585103", "1e-20", false},
  {'x', "0.1", "0.0357005683625143146494236677400428597540478551034555426037838388054", "1e-23", false},
  {'k', "-0.0000799308303719410778741682534433463391101556170864241147444136499378", "0.38000000000000000444089209850062616169452667236328125", "1e-20", false},
  {'r', "0", "0.84", "1e-20", false},
};
// clang-format on

TEST_P(EveryUnit, DeepPixelsEndAsThePixelLoop) {
  // Perturbed from the same references, pixel for pixel as one at a time.
  constexpr int columns = 40, rows = 30, bits = 256;
  for (const DeepWindow& d : deep_windows)
    for (engine::Scheme scheme : {engine::Scheme::standard, engine::Scheme::level_decomposition}) {
      const engine::BigFloat side = engine::read_bigfloat(d.side, bits).value;
      const engine::BigFloat height = side * 0.75;
      const engine::WideWindow window{engine::read_bigfloat(d.x, bits).value - side * 0.5, side,
                                      engine::read_bigfloat(d.y, bits).value - height * 0.5,
                                      height};
      const engine::PerturbedPicture deep(
          engine::formula_picture(d.letter - 'a' + 1, window, columns, rows, d.inversion, scheme));
      std::vector<int> alone(size_t(columns) * size_t(rows)), lanes(alone.size());
      std::vector<int> alone_unconverged(columns), lanes_unconverged(columns);
      deep.compute(0, columns, 0, rows, engine::pixel_kernels(), alone.data(), rows,
                   alone_unconverged.data());
      deep.compute(0, columns, 0, rows, *kernels, lanes.data(), rows, lanes_unconverged.data());
      EXPECT_EQ(lanes_unconverged, alone_unconverged)
          << name << ": " << d.letter << " at " << d.side;
      EXPECT_EQ(lanes, alone) << name << ": " << d.letter << " at " << d.side
                              << (d.inversion ? " inverted" : "")
                              << (scheme == engine::Scheme::standard ? "" : ", level");
    }
}

// A start point whose first update lands on (256, 256) to within the
// convergence tolerance, so that it stops with step 0: the update solved
// for that target by a few Newton steps on a difference Jacobian.
template <class F>
std::pair<double, double> first_step_converges() {
  double x = 384, y = 384;
  for (int k = 0; k < 40; ++k) {
    auto at = [](double px, double py) {
      F::update(px, py);
      return std::pair{px - 256.0, py - 256.0};
    };
    const auto [fx, fy] = at(x, y);
    const double h = 1e-4;
    const auto [ax, ay] = at(x + h, y);
    const auto [bx, by] = at(x, y + h);
    const double j11 = (ax - fx) / h, j21 = (ay - fy) / h, j12 = (bx - fx) / h, j22 = (by - fy) / h;
    const double det = j11 * j22 - j12 * j21;
    x -= (j22 * fx - j12 * fy) / det;
    y -= (j11 * fy - j21 * fx) / det;
  }
  return {x, y};
}

TEST_P(EveryUnit, RefilledLanesEndAsThePixelLoop) {
  // Columns built of pixels that stop at once (step 0), at the second
  // update (the origin, a fixed point: step 1), never (a NaN: 256 steps)
  // and ordinary ones, in runs and mixtures, shorter and longer than the
  // vectors in flight: every lane is emptied and refilled at every moment
  // of its neighbours' lives.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  each_formula(engine::FormulaList<engine::Standard<3>, engine::Standard<9>,
                                   engine::FirstVariation<5>, engine::Bonus<8>>{},
               [&]<class F>() {
                 const auto atonce = first_step_converges<F>();
                 const std::pair<double, double> kinds[] = {
                     atonce, {0.0, 0.0}, {nan, nan}, {0.9, 0.4}, {-0.3, 1.1}};
                 if (std::is_same_v<F, engine::Standard<3>>) {
                   ASSERT_EQ(engine::iterate<F>(atonce.first, atonce.second).step, 0);
                   ASSERT_EQ(engine::iterate<F>(0.0, 0.0).step, 1);
                   ASSERT_EQ(engine::iterate<F>(nan, nan).step, 256);
                 }
                 // Patterns of kinds, by index into `kinds`, repeated to each length.
                 const std::vector<std::vector<int>> patterns = {
                     {0},
                     {1},
                     {2},
                     {0, 2},
                     {2, 0, 0, 0},
                     {1, 1, 1, 2, 3},
                     {2, 2, 2, 0},
                     {3, 4, 0, 1, 2, 0, 0},
                     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}};
                 for (const auto& pattern : patterns)
                   for (int count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 101}) {
                     const int size = engine::padded(count);
                     std::vector<double> start_x(size_t(size), 0.0), start_y(size_t(size), 0.0);
                     for (int i = 0; i < count; ++i)
                       std::tie(start_x[size_t(i)], start_y[size_t(i)]) =
                           kinds[pattern[size_t(i) % pattern.size()]];
                     std::vector<int> step(size_t(size), -1);
                     std::vector<double> last_x(static_cast<size_t>(size)),
                         last_y(static_cast<size_t>(size));
                     kernels->formulas[size_t(engine::choice_of<F> - 1)](
                         start_x.data(), start_y.data(), count, engine::step_limit, step.data(),
                         last_x.data(), last_y.data());
                     int wrong = 0;
                     for (int i = 0; i < count; ++i) {
                       const engine::Pixel pixel =
                           engine::iterate<F>(start_x[size_t(i)], start_y[size_t(i)]);
                       wrong += pixel.step != step[size_t(i)] ||
                                !agrees(pixel.x, last_x[size_t(i)]) ||
                                !agrees(pixel.y, last_y[size_t(i)]);
                     }
                     EXPECT_EQ(wrong, 0)
                         << name << " " << engine::formula(engine::choice_of<F>).name << " count "
                         << count << " pattern of " << pattern.size();
                   }
               });
}

INSTANTIATE_TEST_SUITE_P(Lanes, EveryUnit, testing::ValuesIn(engine::lane_units()),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__x86_64__)
// The CPU's features as the kernel lists them: the words of the first
// "flags" line of /proc/cpuinfo.
std::set<std::string> cpu_flags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }
  return {};
}
#endif

// The lanes that run are fixed by what the CPU has: on x86-64 the first
// unit, widest first, whose features the kernel finds, and SSE2 when that is
// asked for; elsewhere the build's one unit, asked for SSE2 or not.
TEST(Lanes, TheUnitInForceIsTheWidestThatTheCPUsFeaturesAllow) {
  const char* best = engine::kernels_for(engine::Lanes::best).name;
  const char* sse2 = engine::kernels_for(engine::Lanes::sse2).name;
#if defined(__x86_64__)
  const struct {
    std::vector<std::string> features;
    const char* unit;
  } widest_first[] = {
      {{"avx512f", "avx512dq", "avx512vl"}, "avx512"},
      {{"avx2", "fma"}, "avx2"},
      {{}, "sse2"},
  };
  const std::set<std::string> flags = cpu_flags();
  ASSERT_TRUE(flags.count("sse2")) << "no features read from /proc/cpuinfo";
  for (const auto& unit : widest_first)
    if (std::all_of(unit.features.begin(), unit.features.end(),
                    [&](const std::string& feature) { return flags.count(feature) != 0; })) {
      EXPECT_STREQ(best, unit.unit);
      break;
    }
  EXPECT_STREQ(sse2, "sse2");
#elif defined(__aarch64__)
  EXPECT_STREQ(best, "neon");
  EXPECT_STREQ(sse2, "neon");
#else
  ADD_FAILURE() << "a build for " << this_build << " without lanes: " << best << ", " << sse2;
#endif
}

}  // namespace
