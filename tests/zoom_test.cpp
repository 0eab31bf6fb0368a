// SPDX-License-Identifier: GPL-3.0-or-later
// Zooms between windows of any depth: between windows of doubles, under
// every ease, each frame as an MPFR reckoning of the zoom makes it, to a few
// roundings, and the ends exact; from the default window down to a side of
// 1e-40, and of 1e-400 far past the doubles' range, and back, the ends
// exact, the sides geometric and the one point
// that stays where it is on the screen kept to a millionth of each frame's
// side, measured in MPFR.
#include "engine/zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/bigfloat_decimal.h"
#include "engine/wide_window.h"
#include "tests/mpfr_real.h"

namespace {

using engine::BigFloat;
using Exact = Real<2000>;

// A zoom's frame reckoned in MPFR from its definition: the eased share t of
// the way, the sides s0 · (s1 / s0)^t and the corners
// c0 + (c1 - c0) · (1 - (s1 / s0)^t) / (1 - s1 / s0).
struct Reckoned {
  Exact xcorner, xside, ycorner, yside;
};

Exact eased(engine::Ease ease, const Exact& u) {
  const Exact pi = acos(Exact(-1.0));
  switch (ease) {
    case engine::Ease::none:
      return u;
    case engine::Ease::in:
      return Exact(1.0) - cos(u * pi / Exact(2.0));
    case engine::Ease::out:
      return sin(u * pi / Exact(2.0));
    case engine::Ease::in_out:
      return (Exact(1.0) - cos(u * pi)) / Exact(2.0);
  }
  return u;
}

void reckon_axis(double c0, double s0, double c1, double s1, const Exact& t, Exact& corner,
                 Exact& side) {
  const Exact ratio = Exact(s1) / Exact(s0);
  const Exact grown = exp(t * log(ratio));
  side = Exact(s0) * grown;
  corner = Exact(c0) + (Exact(c1) - Exact(c0)) * (Exact(1.0) - grown) / (Exact(1.0) - ratio);
}

Reckoned reckoned(const engine::Zoom& zoom, int frame) {
  const Exact t = eased(zoom.ease, Exact(double(frame)) / Exact(double(zoom.frame_count - 1)));
  Reckoned r;
  reckon_axis(zoom.start.xcorner, zoom.start.xside, zoom.end.xcorner, zoom.end.xside, t, r.xcorner,
              r.xside);
  reckon_axis(zoom.start.ycorner, zoom.start.yside, zoom.end.ycorner, zoom.end.yside, t, r.ycorner,
              r.yside);
  return r;
}

// The farthest that a frame of doubles strays from its reckoning: its sides
// by their own size, its corners by the frame's side.
double stray(const engine::Window& w, const Reckoned& r) {
  return std::max({std::fabs(((Exact(w.xside) - r.xside) / r.xside).to_double()),
                   std::fabs(((Exact(w.yside) - r.yside) / r.yside).to_double()),
                   std::fabs(((Exact(w.xcorner) - r.xcorner) / r.xside).to_double()),
                   std::fabs(((Exact(w.ycorner) - r.ycorner) / r.yside).to_double())});
}

TEST(WideZoom, BetweenWindowsOfDoublesEveryFrameIsTheZoomsReckoning) {
  const engine::Window start = engine::default_window(1), end{-0.7, 0.0003, 0.2, 0.000225};
  for (engine::Ease ease :
       {engine::Ease::none, engine::Ease::in, engine::Ease::out, engine::Ease::in_out}) {
    SCOPED_TRACE("ease " + std::to_string(int(ease)));
    const engine::Zoom zoom{start, end, 50, ease};
    const engine::WideZoom wide{engine::wide_window(start), engine::wide_window(end), 50, ease};
    // The ends are the windows themselves, bit for bit.
    EXPECT_EQ(engine::zoom_window(wide, 0), engine::wide_window(start));
    EXPECT_EQ(engine::zoom_window(wide, 49), engine::wide_window(end));
    double worst = 0, worst_wide = 0;
    for (int frame = 0; frame < 50; ++frame) {
      const Reckoned r = reckoned(zoom, frame);
      worst = std::max(worst, stray(engine::zoom_window(zoom, frame), r));
      worst_wide =
          std::max(worst_wide, stray(engine::double_window(engine::zoom_window(wide, frame)), r));
    }
    // A few roundings of doubles: the corners' last places, some 1e-16 of
    // their size, are some 1e-12 of the end's side.
    EXPECT_LT(worst, 1e-11);
    EXPECT_LT(worst_wide, 1e-11);
  }
}

// The point of the plane that keeps its place on the screen, along one
// axis: p with (p - c0) / s0 = (p - c1) / s1.
Exact fixed_point(const BigFloat& c0, const BigFloat& s0, const BigFloat& c1, const BigFloat& s1) {
  return (Exact(c0) * Exact(s1) - Exact(c1) * Exact(s0)) / (Exact(s1) - Exact(s0));
}

TEST(WideZoom, DeepFramesKeepTheirPlaceToTheirOwnPixels) {
  // Down to a side of 1e-40, and past any double's range to one of 1e-400.
  const engine::WideWindow top = engine::wide_window(engine::default_window(1));
  for (const char* depth : {"1e-40", "1e-400"}) {
    SCOPED_TRACE(depth);
    const BigFloat side = engine::read_bigfloat(depth).value;
    const engine::WideWindow deep = engine::read_window(
        {"0.3839719050146403062546406709750533821091", depth,
         "-0.7833333333333332149095440399833023548", engine::decimal_text(side * 0.75)});
  for (const auto& [from, to] : {std::pair{top, deep}, std::pair{deep, top}}) {
    const int frames = 400;
    const engine::WideZoom zoom{from, to, frames, engine::Ease::in_out};
    EXPECT_EQ(engine::zoom_window(zoom, 0), from);
    EXPECT_EQ(engine::zoom_window(zoom, frames - 1), to);
    const Exact px = fixed_point(from.xcorner, from.xside, to.xcorner, to.xside);
    const Exact py = fixed_point(from.ycorner, from.yside, to.ycorner, to.yside);
    const Exact place_x = (px - Exact(from.xcorner)) / Exact(from.xside);
    const Exact place_y = (py - Exact(from.ycorner)) / Exact(from.yside);
    double worst = 0;
    BigFloat last_side = from.xside;
    for (int frame = 1; frame < frames - 1; ++frame) {
      const engine::WideWindow w = engine::zoom_window(zoom, frame);
      worst = std::max(
          {worst, std::fabs(((px - Exact(w.xcorner)) / Exact(w.xside) - place_x).to_double()),
           std::fabs(((py - Exact(w.ycorner)) / Exact(w.yside) - place_y).to_double())});
      // The sides go one way, within the ends.
      EXPECT_TRUE(from.xside < to.xside ? !(w.xside < last_side) : !(last_side < w.xside))
          << frame;
      last_side = w.xside;
    }
    EXPECT_LT(worst, 1e-6);
  }
  }
}

}  // namespace
