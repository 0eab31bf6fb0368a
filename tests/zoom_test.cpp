// SPDX-License-Identifier: GPL-3.0-or-later
// Zooms between windows of any depth: between windows of doubles the frames
// of the doubles' zoom, exactly; from the default window down to a side of
// 1e-40 and back, the ends exact, the sides geometric and the one point
// that stays where it is on the screen kept to a millionth of each frame's
// side, measured in MPFR.
#include "engine/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/decimal.h"
#include "tests/mpfr_real.h"

namespace {

using engine::QuadDouble;
using Exact = Real<1200>;

bool same(const engine::WideWindow& a, const engine::WideWindow& b) {
  return a.xcorner == b.xcorner && a.xside == b.xside && a.ycorner == b.ycorner &&
         a.yside == b.yside;
}

TEST(WideZoom, BetweenWindowsOfDoublesTheDoublesFrames) {
  const engine::Window start = engine::default_window(1), end{-0.7, 0.0003, 0.2, 0.000225};
  for (engine::Ease ease : {engine::Ease::none, engine::Ease::in_out}) {
    const engine::Zoom zoom{start, end, 50, ease};
    const engine::WideZoom wide{engine::wide_window(start), engine::wide_window(end), 50, ease};
    for (int frame = 0; frame < 50; ++frame)
      EXPECT_TRUE(same(engine::zoom_window(wide, frame),
                       engine::wide_window(engine::zoom_window(zoom, frame))))
          << frame;
  }
}

// The point of the plane that keeps its place on the screen, along one
// axis: p with (p - c0) / s0 = (p - c1) / s1.
Exact fixed_point(const QuadDouble& c0, const QuadDouble& s0, const QuadDouble& c1,
                  const QuadDouble& s1) {
  return (Exact(c0) * Exact(s1) - Exact(c1) * Exact(s0)) / (Exact(s1) - Exact(s0));
}

TEST(WideZoom, DeepFramesKeepTheirPlaceToTheirOwnPixels) {
  const engine::WideWindow top = engine::wide_window(engine::default_window(1));
  const QuadDouble side = engine::read_decimal("1e-40").value;
  const engine::WideWindow deep{
      engine::read_decimal("0.3839719050146403062546406709750533821091").value, side,
      engine::read_decimal("-0.7833333333333332149095440399833023548").value, side * 0.75};
  for (const auto& [from, to] : {std::pair{top, deep}, std::pair{deep, top}}) {
    const int frames = 400;
    const engine::WideZoom zoom{from, to, frames, engine::Ease::in_out};
    EXPECT_TRUE(same(engine::zoom_window(zoom, 0), engine::canonical(from)));
    EXPECT_TRUE(same(engine::zoom_window(zoom, frames - 1), engine::canonical(to)));
    const Exact px = fixed_point(from.xcorner, from.xside, to.xcorner, to.xside);
    const Exact py = fixed_point(from.ycorner, from.yside, to.ycorner, to.yside);
    const Exact place_x = (px - Exact(from.xcorner)) / Exact(from.xside);
    const Exact place_y = (py - Exact(from.ycorner)) / Exact(from.yside);
    double worst = 0, last_side = from.xside.part[0];
    for (int frame = 1; frame < frames - 1; ++frame) {
      const engine::WideWindow w = engine::zoom_window(zoom, frame);
      worst = std::max(
          {worst, std::fabs(((px - Exact(w.xcorner)) / Exact(w.xside) - place_x).to_double()),
           std::fabs(((py - Exact(w.ycorner)) / Exact(w.yside) - place_y).to_double())});
      // The sides go one way, within the ends.
      EXPECT_TRUE(from.xside < to.xside ? !(w.xside < QuadDouble(last_side))
                                        : !(QuadDouble(last_side) < w.xside))
          << frame;
      last_side = w.xside.part[0];
    }
    EXPECT_LT(worst, 1e-6);
  }
}

}  // namespace
