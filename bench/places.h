// SPDX-License-Identifier: GPL-3.0-or-later
// Points of basin boundaries of formulas a, g and x, found by bisection
// between differently coloured neighbours (tests/deep_agreement.cpp): the
// places where the deep pictures' benchmarks zoom in, since a picture
// about such a point keeps its colours at every depth.
#pragma once

#include "engine/bigfloat_decimal.h"
#include "engine/wide_window.h"

struct Place {
  char letter;
  const char* x;
  const char* y;
};

// clang-format off
inline constexpr Place places[] = {
  {'a', "0.38397190501464030625464067097505338210911091578872142938505583559",
        "-0.7833333333333332149095440399833023548126220703125"},
  {'g', "0.2254884602826021708336827253593485886186173101862201369158120038768",
        "-0.7833333333333332149095440399833023548126220703125"},
  {'x', "-0.0172537071438262138606854412342909407999589801298458225130038283854",
        "-0.116666666666666696272613990004174411296844482421875"},
};
// clang-format on

// The window `side` wide about `place`, of the shape of `columns` x `rows`.
inline engine::WideWindow window_at(const Place& place, double side, int columns, int rows) {
  const engine::BigFloat xside(side), yside = xside * (double(rows) / columns);
  return {engine::read_bigfloat(place.x).value - xside * 0.5, xside,
          engine::read_bigfloat(place.y).value - yside * 0.5, yside};
}
