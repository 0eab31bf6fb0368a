// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pictures by perturbation against MPFR at 400 bits
// (tests/mpfr_pictures.h, written independently of the formulas'
// templates): windows of sides 1e-20 to 1e-45 about points of basin
// boundaries, under both schemes, with and without the inversion, and the
// hard places: formula x where its reference lies on the convergence
// test's margin, formula k across the floor's edge, and the roots on the
// axes of the second variation under level decomposition. Then the passes
// that draw again what the first reference cannot vouch for, proven by
// glitches planted in the references; windows of 1e-100 and 1e-300 with
// raised step limits, against MPFR at 1200 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/bigfloat_decimal.h"
#include "engine/perturbed_picture.h"
#include "tests/deep_windows.h"

namespace {

constexpr int columns = 24, rows = 18;

using deep::agreement;
using deep::Deep;

// clang-format off
const Deep deep_windows[] = {
  {'a', "0.383971905014640306254640670975053382109110915788721429385", "-0.78333333333333321490954404", "1e-20", false},
  {'a', "0.383971905014640306254640670975053382109110915788721429385", "-0.78333333333333321490954404", "1e-30", false},
  {'a', "0.383971905014640306254640670975053382109110915788721429385", "-0.78333333333333321490954404", "1e-45", false},
  {'a', "0.58033741566035659139341623828699728682111320018475182785193889483", "-0.78333333333333321490954404", "1e-30", true},
  {'a', "-0.6968658445073635320602311643180641412300358112606062832144963018", "0.016666666666666607454772020", "1e-45", true},
  {'d', "-1.249969169400902134309166808839255784944749193585993402302159078895", "-0.78333333333333321490954404", "1e-20", false},
  {'d', "0.050064690506952104360462766433028108335790511991656070989712649666", "0.81666666666666665186369300", "1e-30", false},
  {'d', "-1.249969169400902134309166808839255784944749193585993402302159078895", "-0.78333333333333321490954404", "1e-45", false},
  {'d', "1.093347508774489974966302221838529270384700119855599592258311025274", "-0.83333333333333325931846502", "1e-45", true},
  {'g', "0.453774357570728335088141605768510458282787363841438336325617685523", "0.41666666666666674068153497", "1e-20", false},
  {'g', "-0.326212380005568903318330954160825189128092270519869526282215518576", "-0.83333333333333325931846502", "1e-30", false},
  {'g', "0.453774357570728335088141605768510458282787363841438336325617685523", "0.41666666666666674068153497", "1e-45", false},
  {'g', "-0.848719020402860764985040564094735870709841262834099393508734640727", "0.016666666666666607454772020", "1e-30", true},
  {'p', "8.66180845598095019265094326210081565962601870924893529400471574274e-53", "0.93333333333333357018091192", "1e-20", false},
  {'p', "8.66180845598095019265094326210081565962601870924893529400471574274e-53", "0.93333333333333357018091192", "1e-45", false},
  {'r', "9.17775825595260235174908335418802677041676319652906858403834369258e-36", "0.93333333333333357018091192", "1e-20", false},
  {'r', "-9.81264370606323625537461678572026030843741350896041889771773776658e-39", "-0.96666666666666656304585103", "1e-30", false},
  {'t', "-1.00484373325811926174158944299377766222594400673286029024283750434e-28", "-0.96666666666666656304585103", "1e-20", false},
  {'t', "-1.00484373325811926174158944299377766222594400673286029024283750434e-28", "-0.96666666666666656304585103", "1e-30", false},
  {'x', "-0.01725370714382621386068544123429094079995898012984582251", "-0.11666666666666669627261399", "1e-20", false},
  {'x', "-0.01725370714382621386068544123429094079995898012984582251", "-0.11666666666666669627261399", "1e-45", false},
  {'x', "-8.28820929588494973117546100759739362503451225691022590426e-12", "0.408333333333333325931846502", "1e-30", true},
  // The reference on the convergence test's margin: x's pixels drawn to
  // the floor's fixed point at the origin converge one update later on
  // one side of a curve through this point.
  {'x', "0.1", "0.0357005683625143146494236677400428597540478551034555426037838388054", "1e-20", false},
  {'x', "0.1", "0.0357005683625143146494236677400428597540478551034555426037838388054", "1e-23", false},
  {'x', "0.1", "0.0357005683625143146494236677400428597540478551034555426037838388054", "1e-25", false},
  // The floor's edge across the window at the first update: x's divisor
  // is -5e-05 here (y the double nearest 0.38).
  {'k', "-0.0000799308303719410778741682534433463391101556170864241147444136499378", "0.38000000000000000444089209850062616169452667236328125", "1e-20", false},
  {'k', "-0.0000799308303719410778741682534433463391101556170864241147444136499378", "0.38000000000000000444089209850062616169452667236328125", "1e-30", false},
  // The imaginary axis across the window, its roots' residues read by the
  // level boxes.
  {'r', "0", "0.84", "1e-20", false},
};
// clang-format on

engine::WideWindow window_of(const Deep& d) { return deep::window_of(d, columns); }

reference::Colors mpfr_picture(const Deep& d, const engine::WideWindow& w) {
  return deep::mpfr_picture(d, w, columns, rows);
}

std::vector<int> perturbed(const Deep& d, engine::Scheme scheme,
                           const engine::PerturbationSettings& settings,
                           engine::PerturbationCounts* counts = nullptr) {
  const engine::WideWindow window = window_of(d);
  const engine::Picture picture =
      engine::formula_picture(d.letter - 'a' + 1, window, columns, rows, d.inversion, scheme);
  const engine::PerturbedPicture deep(picture, settings);
  std::vector<int> colors;
  engine::draw_perturbed_plain(deep, {[](void* context, int, const int* column, int count) {
                                        auto& all = *static_cast<std::vector<int>*>(context);
                                        all.insert(all.end(), column, column + count);
                                        return true;
                                      },
                                      &colors});
  if (counts != nullptr) *counts = deep.counts();
  return colors;
}

std::string name_of(const Deep& d) {
  std::string side = d.side;
  side.erase(std::remove(side.begin(), side.end(), '-'), side.end());
  return std::string(1, d.letter) + "_" + side + (d.inversion ? "_inverted" : "");
}

class Perturbation : public testing::TestWithParam<Deep> {};

TEST_P(Perturbation, AgreesWithMpfrOnNearlyEveryPixel) {
  const Deep& d = GetParam();
  const reference::Colors exact = mpfr_picture(d, window_of(d));
  for (engine::Scheme scheme : {engine::Scheme::standard, engine::Scheme::level_decomposition}) {
    engine::PerturbationCounts counts;
    const std::vector<int> colors = perturbed(d, scheme, {}, &counts);
    const bool standard = scheme == engine::Scheme::standard;
    const double agreed = agreement(colors, standard ? exact.standard : exact.level);
    // What each picture took, for the record.
    const double pixels = double(counts.pixels);
    std::printf(
        "%-16s %-8s %6.2f %%  skipped %5.1f  perturbed %5.1f  plain %5.1f  finished %4.2f"
        "  references %d  redrawn %ld  exact %ld\n",
        name_of(d).c_str(), standard ? "standard" : "level", agreed,
        double(counts.skipped) / pixels, double(counts.perturbed) / pixels,
        double(counts.plain) / pixels, double(counts.finished) / pixels, counts.references,
        counts.redrawn, counts.exact);
    EXPECT_GE(agreed, 99.9) << name_of(d) << (standard ? "" : ", level decomposition");
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, Perturbation, testing::ValuesIn(deep_windows),
                         [](const auto& info) {
                           return name_of(info.param) + "_" + std::to_string(info.index);
                         });

// A window whose pixels leave the first reference at many updates.
const Deep& glitch_window = deep_windows[10];  // g at 1e-30

TEST(Perturbation, PixelsAReferenceCannotVouchForAreDrawnAgainFromAnother) {
  // A glitch planted in the first reference after the series' skip: every
  // pixel still going there is drawn again from references chosen among
  // them, and the picture is the same.
  const engine::Scheme scheme = engine::Scheme::level_decomposition;
  engine::PerturbationCounts clean_counts;
  const std::vector<int> clean = perturbed(glitch_window, scheme, {}, &clean_counts);
  engine::PerturbationSettings planted;
  planted.glitch_update = clean_counts.series_updates + 3;
  engine::PerturbationCounts counts;
  const std::vector<int> redrawn = perturbed(glitch_window, scheme, planted, &counts);
  EXPECT_GT(counts.redrawn, counts.pixels / 2);
  EXPECT_GT(counts.references, 1);
  EXPECT_GE(agreement(redrawn, clean), 99.9);
  EXPECT_GE(agreement(redrawn, mpfr_picture(glitch_window, window_of(glitch_window)).level), 99.9);
}

TEST(Perturbation, PixelsNoReferenceVouchesForAreDrawnAtFullPrecision) {
  // Every reference broken from its first update: each pixel is iterated
  // on its own in the reference's type, and agrees with MPFR.
  engine::PerturbationSettings planted;
  planted.glitch_update = 0;
  planted.glitch_everywhere = true;
  engine::PerturbationCounts counts;
  const std::vector<int> colors =
      perturbed(glitch_window, engine::Scheme::standard, planted, &counts);
  EXPECT_EQ(counts.exact, counts.pixels);
  EXPECT_EQ(counts.perturbed, 0);
  EXPECT_GE(agreement(colors, mpfr_picture(glitch_window, window_of(glitch_window)).standard),
            99.9);
}

TEST(Perturbation, TheSeriesSkipMovesNoPixel) {
  // Where the series skips most updates, the pictures with and without it
  // are the same.
  for (const Deep& d : {deep_windows[2], deep_windows[11], deep_windows[14]}) {
    engine::PerturbationCounts counts;
    const std::vector<int> skipped = perturbed(d, engine::Scheme::level_decomposition, {}, &counts);
    EXPECT_GT(counts.series_updates, 50) << name_of(d);
    engine::PerturbationSettings without;
    without.series = false;
    EXPECT_EQ(skipped, perturbed(d, engine::Scheme::level_decomposition, without)) << name_of(d);
  }
}

// A point of the boundary between two of formula a's basins near
// (0.0027, 0.05), found to 330 digits by bisection in MPFR at 1500 bits;
// pixels this near it take over a thousand updates.
constexpr const char* far_x =
    "2.704844105440716019974659546287836318144684915477468718653500890092553198807805206329107"
    "607454545312748196888831288788697040395710451083332386181764671693365617586796752832761"
    "755233423192838332319681361584899019567483315564964534394038421504845856108198487175403"
    "2844899751796711957463744049483422532588910239695091500549623674066924899439052e-03";
constexpr const char* far_y = "0.05";

TEST(Perturbation, PicturesPastFourDoublesAgreeWithMpfr) {
  // Sides that no fixed number of doubles reaches, each with a step limit
  // that lets the pixels near the boundary converge.
  constexpr int columns = 16, rows = 12, bits = 1200;
  const struct {
    const char* side;
    int steps;
  } depths[] = {{"1e-100", 1024}, {"1e-300", 4096}};
  for (const auto& depth : depths) {
    const engine::BigFloat side = engine::read_bigfloat(depth.side, bits).value;
    const engine::BigFloat height = side * 0.75, third = side / (3.0 * columns);
    const engine::BigFloat xcorner = engine::read_bigfloat(far_x, bits).value - side * 0.5 + third;
    const engine::BigFloat ycorner =
        engine::read_bigfloat(far_y, bits).value - height * 0.5 + third;
    const engine::WideWindow window{xcorner, side, ycorner, height};
    const reference::Colors exact = reference::picture<Real<bits>>(
        'a',
        {engine::decimal_text(xcorner), engine::decimal_text(side), engine::decimal_text(ycorner),
         engine::decimal_text(height)},
        columns, rows, false, depth.steps);
    for (engine::Scheme scheme : {engine::Scheme::standard, engine::Scheme::level_decomposition}) {
      // Drawn as any picture is, on the workers and the lanes.
      engine::Picture picture = engine::formula_picture(1, window, columns, rows, false, scheme);
      picture.steps = depth.steps;
      std::vector<uint8_t> image(size_t(columns) * size_t(rows));
      engine::draw_picture_into(picture, image.data(), size_t(columns));
      std::vector<int> colors;
      for (int col = 0; col < columns; ++col)
        for (int row = 0; row < rows; ++row)
          colors.push_back(image[size_t(row) * size_t(columns) + size_t(col)]);
      const bool standard = scheme == engine::Scheme::standard;
      const std::vector<int>& expected = standard ? exact.standard : exact.level;
      EXPECT_GE(agreement(colors, expected), 99.9)
          << depth.side << (standard ? "" : ", level decomposition");
      // Not one colour: the window straddles the boundary.
      EXPECT_NE(std::count(expected.begin(), expected.end(), expected[0]), long(expected.size()));
    }
  }
}

}  // namespace
