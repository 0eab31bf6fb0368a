// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pictures against MPFR at 400 bits (tests/mpfr_pictures.h), written
// independently of the formulas' templates: windows of sides from 1e-14 to
// 1e-45 about points of basin boundaries, and of 1e-60, past four doubles,
// with and without the inversion, under both schemes, each drawn as its
// window needs (by perturbation wherever doubles cannot tell its pixels
// apart), agree with MPFR on 99.9 % of their pixels or more (measured:
// every pixel of each of these, where doubles agree on 0 % to 77 % from
// 1e-14 down; at the doubles' margin, 99.8 % in doubles). Where doubles
// suffice the picture of a wide window is today's, and the one drawn past
// them keeps every pixel that the doubles have right; the precision chosen never takes a wider type where
// today's doubles tell every line apart by the margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/picture.h"
#include "engine/wide_window.h"
#include "tests/deep_windows.h"

namespace {

using engine::BigFloat;

constexpr int columns = 40, rows = 30;

// Windows about boundary points found by deep-agreement.
using deep::Deep;
using deep::agreement;
using deep::decimal;

// clang-format off
const Deep deep_windows[] = {
  {'a', "0.383971905014640306254640670975053382109110915788721429385", "-0.78333333333333321490954404", "1e-14", false},
  {'a', "0.383971905014640306254640670975053382109110915788721429385", "-0.78333333333333321490954404", "1e-20", false},
  {'a', "-1.22413917528487893835508067408215517162013082178243369211", "-0.13333333333333352577199094", "1e-26", false},
  {'a', "-0.76065954773615649807673713976035263797627610374307759766", "0.166666666666666518636930050", "1e-33", false},
  {'a', "0.660588341871492431642340018567235088227998007796391628598", "0.816666666666666651863693005", "1e-39", false},
  {'a', "0.383971905014640306254640670975053382109110915788721429385", "-0.78333333333333321490954404", "1e-45", false},
  {'a', "0.580337415660356591393416238286997286821113200184751827852", "-0.78333333333333321490954404", "1e-14", true},
  {'a', "-0.69686584450736353206023116431806414123003581126060628321", "0.016666666666666607454772020", "1e-30", true},
  {'a', "0.625370410238687827827123527715724927282446561320284686818", "0.766666666666666607454772020", "1e-45", true},
  {'g', "0.225488460282602170833682725359348588618617310186220136916", "-0.78333333333333321490954404", "1e-22", false},
  {'g', "1.004016229605849752009213299507882713399886828373596074659", "0.266666666666666607454772020", "1e-36", false},
  {'g', "-0.07018549809669937608175011436649959508803159316556980412", "0.866666666666666474228009065", "1e-26", true},
  {'x', "-0.01725370714382621386068544123429094079995898012984582251", "-0.11666666666666669627261399", "1e-45", false},
  {'x', "-8.28820929588494973117546100759739362503451225691022590426e-12", "0.408333333333333325931846502", "1e-30", true},
  // Past four doubles, where the pixels need more than 256 steps: on the
  // rows bisected, whose y is a double, every digit of it.
  {'a', "0.38397190501464030625464067097505338210911091578872142938505583559", "-0.7833333333333332149095440399833023548126220703125", "1e-60", false, 1000},
  {'g', "0.2254884602826021708336827253593485886186173101862201369158120038768", "-0.7833333333333332149095440399833023548126220703125", "1e-60", false, 1000},
  {'a', "0.58033741566035659139341623828699728682111320018475182785193889483", "-0.7833333333333332149095440399833023548126220703125", "1e-60", true, 1000},
};
// clang-format on

engine::WideWindow window_of(const Deep& d) { return deep::window_of(d, columns); }

reference::Colors mpfr_picture(const Deep& d, const engine::WideWindow& w) {
  return deep::mpfr_picture(d, w, columns, rows);
}

// The picture's pixels (the low 8 bits), column after column, drawn into
// memory on the workers and the lanes.
std::vector<int> drawn_pixels(const engine::Picture& picture) {
  std::vector<uint8_t> image(size_t(picture.columns) * size_t(picture.rows));
  engine::draw_picture_into(picture, image.data(), size_t(picture.columns));
  std::vector<int> pixels;
  for (int col = 0; col < picture.columns; ++col)
    for (int row = 0; row < picture.rows; ++row)
      pixels.push_back(image[size_t(row) * size_t(picture.columns) + size_t(col)]);
  return pixels;
}

class DeepPicture : public testing::TestWithParam<Deep> {};

TEST_P(DeepPicture, AgreesWithMpfrOnNearlyEveryPixel) {
  const Deep& d = GetParam();
  const engine::WideWindow window = window_of(d);
  const reference::Colors exact = mpfr_picture(d, window);
  for (engine::Scheme scheme : {engine::Scheme::standard, engine::Scheme::level_decomposition}) {
    engine::Picture picture =
        engine::formula_picture(d.letter - 'a' + 1, window, columns, rows, d.inversion, scheme);
    picture.steps = d.steps;
    EXPECT_NE(picture.precision, engine::Precision::doubles);
    const std::vector<int>& expected =
        scheme == engine::Scheme::standard ? exact.standard : exact.level;
    const std::vector<int> pixels = drawn_pixels(picture);
    EXPECT_GE(agreement(pixels, expected), 99.9)
        << d.letter << " at " << d.side << (d.inversion ? " inverted" : "") << " in "
        << engine::parts_of(picture.precision) << " doubles (0: BigFloat)"
        << (scheme == engine::Scheme::standard ? "" : ", level decomposition");
    if (picture.precision == engine::Precision::big_float) {
      // About the boundary point, not all in a basin nor out of steps.
      EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels.front()),
                std::ptrdiff_t(pixels.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, DeepPicture, testing::ValuesIn(deep_windows),
                         [](const auto& info) {
                           std::string side = info.param.side;
                           side.erase(std::remove(side.begin(), side.end(), '-'), side.end());
                           return std::string(1, info.param.letter) + "_" + side +
                                  (info.param.inversion ? "_inverted" : "");
                         });

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DeepPicture, WhereDoublesSufficeAWideWindowIsTodaysPicture) {
  // The default windows, others, and windows just short of the doubles'
  // margin about a boundary point, given as wide windows: the same picture
  // of the same doubles, and the same pixels.
  const BigFloat cx = decimal("0.38397190501464030625464067"), cy = decimal("-0.78333333");
  const double limit_side = std::ldexp(1.0, engine::doubles_margin_bits - 52) * columns;
  std::vector<engine::WideWindow> windows;
  for (int group = 1; group <= 3; ++group)
    windows.push_back(engine::wide_window(engine::default_window(group)));
  for (double side : {1e-3, 1e-6, 1e-9, limit_side * 1.01})
    windows.push_back({cx - side / 2, BigFloat(side), cy - side * 0.375, BigFloat(side * 0.75)});
  for (const engine::WideWindow& w : windows)
    for (bool inversion : {false, true}) {
      const engine::Picture wide =
          engine::formula_picture(1, w, columns, rows, inversion, engine::Scheme::standard);
      const engine::Window d = engine::double_window(w);
      const engine::Picture today =
          engine::formula_picture(1, d.xcorner, d.xside, d.ycorner, d.yside, columns, rows,
                                  inversion, engine::Scheme::standard);
      ASSERT_EQ(wide.precision, engine::Precision::doubles) << d.xside;
      EXPECT_TRUE(same_bits(wide.xcorner, today.xcorner) && same_bits(wide.deltax, today.deltax) &&
                  same_bits(wide.ycorner, today.ycorner) && same_bits(wide.deltay, today.deltay));
      EXPECT_EQ(drawn_pixels(wide), drawn_pixels(today)) << d.xside;
    }
}

TEST(DeepPicture, TheNextTypeKeepsEveryPixelTheDoublesHaveRight) {
  // At the doubles' margin, about a boundary point: where the doubles agree
  // with MPFR, two doubles agree too.
  const Deep at_limit{'a', "0.383971905014640306254640670975053382109110915788721429385",
                      "-0.78333333333333321490954404", "3e-10", false};
  const engine::WideWindow window = window_of(at_limit);
  engine::Picture picture =
      engine::formula_picture(1, window, columns, rows, false, engine::Scheme::level_decomposition);
  ASSERT_EQ(picture.precision, engine::Precision::doubles);
  const std::vector<int> doubles = drawn_pixels(picture);
  picture.precision = engine::Precision::two_doubles;
  const std::vector<int> two = drawn_pixels(picture);
  const std::vector<int> exact = mpfr_picture(at_limit, window).level;
  int moved = 0;
  for (size_t i = 0; i < exact.size(); ++i)
    moved += (doubles[i] & 255) == (exact[i] & 255) && (two[i] & 255) != (exact[i] & 255);
  EXPECT_EQ(moved, 0);
  EXPECT_GE(agreement(two, exact), agreement(doubles, exact));
}

// The least distance, in units of the double's last place at the window's
// largest coordinate, between neighbouring lines' start points as today's
// pictures compute them.
double least_line_distance(const engine::Window& w, int columns_, int rows_) {
  const double largest = std::max({std::fabs(w.xcorner), std::fabs(w.xcorner + w.xside),
                                   std::fabs(w.ycorner), std::fabs(w.ycorner + w.yside)});
  const double unit = std::ldexp(1.0, std::ilogb(largest) - 52);
  double least = INFINITY;
  auto along = [&](double corner, double side, int count) {
    const double delta = side / count;
    for (int k = 0; k + 1 < count; ++k)
      least = std::min(least, std::fabs(((k + 1) * delta + corner) - (k * delta + corner)) / unit);
  };
  along(w.xcorner, w.xside, columns_);
  along(w.ycorner, w.yside, rows_);
  return least;
}

TEST(PrecisionNeeded, DoublesWhereverTheyTellEveryLineApartByTheMargin) {
  // Windows of every depth and shape within the largest window: wherever
  // today's start points of neighbouring lines are at least the margin
  // apart (and a unit for their rounding), doubles; wherever doubles are
  // chosen, they are (less that unit).
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> corner(-8.0, 8.0), mantissa(1.0, 10.0);
  const double margin = std::ldexp(1.0, engine::doubles_margin_bits);
  int doubles = 0, wider = 0;
  for (int k = 0; k < 3000; ++k) {
    const double side = mantissa(random) * std::pow(10.0, -int(random() % 16));
    const int width = k % 3 == 0 ? 640 : k % 3 == 1 ? 1280 : 40;
    const engine::Window w{corner(random) * 0.5, side, corner(random) * 0.375, side * 0.75};
    const engine::Precision p =
        engine::precision_needed(engine::wide_window(w), width, width * 3 / 4);
    const double least = least_line_distance(w, width, width * 3 / 4);
    if (least >= margin + 1) {
      EXPECT_EQ(p, engine::Precision::doubles) << side;
    }
    if (p == engine::Precision::doubles) {
      EXPECT_GE(least, margin - 1) << side;
    }
    (p == engine::Precision::doubles ? doubles : wider) += 1;
  }
  EXPECT_GT(doubles, 100);
  EXPECT_GT(wider, 100);
}

TEST(PrecisionNeeded, NarrowerWindowsNeedWiderTypesAndThenBigFloat) {
  // About a point, from a side of 1 down: the types in order, each over its
  // margin's range of depths, and then BigFloat, to 1e-600 and beyond; a
  // side of 0 in doubles, which draw its one column.
  const BigFloat cx = decimal("0.3839719050146403062546406709750533821"), cy = decimal("-0.78");
  engine::Precision last = engine::Precision::doubles;
  std::vector<double> first_side(6, 0.0);
  for (int k = 0; k <= 600; ++k) {
    const BigFloat side(std::pow(10.0, -k / 10.0));
    const engine::Precision p = engine::precision_needed({cx, side, cy, side * 0.75}, 640, 480);
    EXPECT_GE(int(p), int(last)) << k;
    if (p != last) first_side[size_t(p)] = side.to_double();
    last = p;
  }
  EXPECT_EQ(last, engine::Precision::big_float);
  for (const char* depth : {"1e-60", "1e-300", "1e-600", "1e-3000"}) {
    const BigFloat side = decimal(depth);
    const engine::WideWindow w{cx, side, cy, side * 0.75};
    EXPECT_EQ(engine::precision_needed(w, 640, 480), engine::Precision::big_float) << depth;
  }
  // Each type takes over within a tenth of a decade of where the one before
  // runs out of its margin: 640 pixels of 2^(margin - 53n) each, for n
  // doubles at a largest coordinate from 0.5 to 1.
  for (int parts = 2; parts <= 5; ++parts) {
    const int n = parts - 1;
    const int margin = n == 1 ? engine::doubles_margin_bits : engine::wide_margin_bits;
    const double runs_out = 640 * std::ldexp(1.0, margin - 53 * n);
    EXPECT_LT(first_side[size_t(parts)], runs_out) << parts;
    EXPECT_GT(first_side[size_t(parts)], runs_out * std::pow(10.0, -0.1)) << parts;
  }
  EXPECT_EQ(engine::precision_needed({cx, BigFloat(0.0), cy, BigFloat(0.0)}, 640, 480),
            engine::Precision::doubles);
}

}  // namespace
