// SPDX-License-Identifier: GPL-3.0-or-later
// The window geometry that the front-ends share: destination rectangles, sharp
// and whole enlargement factors and the first window size per screen,
// without a display.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <tuple>

#include "platform/output/layout.h"

namespace {

using pc::output::first_window;
using pc::output::layout;
using pc::output::Layout;
using pc::output::Rect;
using pc::output::Scaling;
using pc::output::screen_shape;
using pc::output::ScreenShape;

// Every screen fills a 4:3 picture, as every mode did on a PC monitor.
TEST(ScreenShape, EveryScreenIsFourByThree) {
  struct Case {
    int width, height;
    ScreenShape expected;
  };
  const Case cases[] = {
      // clang-format off
      // width height  shape
      {0,      0,      {640, 400, 4, 3}},
      {320,    200,    {320, 200, 4, 3}},
      {640,    480,    {640, 480, 4, 3}},
      {800,    600,    {800, 600, 4, 3}},
      {1024,   768,    {1024, 768, 4, 3}},
      {1280,   1024,   {1280, 1024, 4, 3}},
      // clang-format on
  };
  for (const Case& c : cases) {
    ScreenShape s = screen_shape(c.width, c.height);
    SCOPED_TRACE(c.width);
    EXPECT_EQ(s.width, c.expected.width);
    EXPECT_EQ(s.height, c.expected.height);
    EXPECT_EQ(s.aspect_width * c.expected.aspect_height, s.aspect_height * c.expected.aspect_width);
  }
}

TEST(Layout, Table) {
  const ScreenShape text{640, 400, 4, 3}, vga{320, 200, 4, 3}, svga{640, 480, 4, 3},
      xga{1024, 768, 4, 3}, sxga{1280, 1024, 4, 3};
  struct Case {
    const char* what;
    int output_width, output_height;
    ScreenShape shape;
    Scaling scaling;
    int max_texture;
    Layout expected;
  };
  constexpr Scaling sharp = Scaling::sharp, whole = Scaling::whole, smooth = Scaling::smooth;
  const Case cases[] = {
      // clang-format off
      // what                          output       shape  scaling max   destination             fx  fy
      {"text, exact 4:3",              640,  480,   text,  sharp,  0,    {{0, 0, 640, 480},      1,  1}},
      {"text, twice",                  1280, 960,   text,  sharp,  0,    {{0, 0, 1280, 960},     2,  2}},
      {"text, 1080p pillarbox",        1920, 1080,  text,  sharp,  0,    {{240, 0, 1440, 1080},  2,  2}},
      {"13h on 4K",                    3840, 2160,  vga,   sharp,  0,    {{480, 0, 2880, 2160},  9,  10}},
      {"13h, whole factors both ways", 1920, 1200,  vga,   sharp,  0,    {{160, 0, 1600, 1200},  5,  6}},
      {"13h, tall window letterbox",   800,  1200,  vga,   sharp,  0,    {{0, 300, 800, 600},    2,  3}},
      {"13h, odd width rounds",        1001, 750,   vga,   sharp,  0,    {{0, 0, 1000, 750},     3,  3}},
      {"13h, texture limit",           3840, 2160,  vga,   sharp,  2048, {{480, 0, 2880, 2160},  6,  10}},
      {"640x480 on 1080p",             1920, 1080,  svga,  sharp,  0,    {{240, 0, 1440, 1080},  2,  2}},
      {"1024x768 shrunk",              512,  384,   xga,   sharp,  0,    {{0, 0, 512, 384},      1,  1}},
      {"1280x1024 at 4:3 on 1080p",    1920, 1080,  sxga,  sharp,  0,    {{240, 0, 1440, 1080},  1,  1}},
      {"1280x1024 at 4:3, rows whole", 1365, 1024,  sxga,  sharp,  0,    {{0, 0, 1365, 1024},    1,  1}},
      {"1280x1024, columns twice",     2560, 2048,  sxga,  sharp,  0,    {{0, 64, 2560, 1920},   2,  1}},
      {"minimised",                    0,    0,     text,  sharp,  0,    {{0, 0, 0, 0},          1,  1}},
      {"smooth: no intermediate",      1920, 1080,  vga,   smooth, 0,    {{240, 0, 1440, 1080},  1,  1}},
      {"whole: 13h at its shape",      1600, 1200,  vga,   whole,  0,    {{0, 0, 1600, 1200},    5,  6}},
      {"whole: 13h, largest",          1920, 1440,  vga,   whole,  0,    {{0, 20, 1920, 1400},   6,  7}},
      {"whole: 13h as near as fits",   1280, 960,   vga,   whole,  0,    {{160, 80, 960, 800},   3,  4}},
      {"whole: 640x480 three times",   2000, 1500,  svga,  whole,  0,    {{40, 30, 1920, 1440},  3,  3}},
      {"whole: 800x600 once",          1920, 1080,  {800, 600, 4, 3}, whole, 0, {{560, 240, 800, 600}, 1, 1}},
      {"whole: 1280x1024 once",        1920, 1440,  sxga,  whole,  0,    {{320, 208, 1280, 1024}, 1, 1}},
      {"whole: too big, shrunk",       512,  384,   xga,   whole,  0,    {{0, 0, 512, 384},      1,  1}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout got = layout(c.output_width, c.output_height, c.shape, c.scaling, c.max_texture);
    EXPECT_EQ(got.destination, c.expected.destination);
    EXPECT_EQ(got.factor_x, c.expected.factor_x);
    EXPECT_EQ(got.factor_y, c.expected.factor_y);
  }
}

// Over many window sizes: the destination lies inside the output, centred,
// touching two opposite edges, at the screen's aspect to within a pixel; the
// factors are the largest whole ones that the destination holds.
TEST(Layout, EveryWindowSizeKeepsAspectCentreAndLargestFactors) {
  const ScreenShape shapes[] = {
      {640, 400, 4, 3}, {320, 200, 4, 3}, {800, 600, 4, 3}, {1280, 1024, 4, 3}};
  for (const ScreenShape& s : shapes) {
    for (int w = 200; w <= 4000; w += 37) {
      for (int h = 150; h <= 2400; h += 41) {
        Layout l = layout(w, h, s, Scaling::sharp);
        const Rect& d = l.destination;
        ASSERT_GE(d.x, 0);
        ASSERT_GE(d.y, 0);
        ASSERT_LE(d.x + d.width, w);
        ASSERT_LE(d.y + d.height, h);
        ASSERT_LE(std::abs((w - d.width) - 2 * d.x), 1);
        ASSERT_LE(std::abs((h - d.height) - 2 * d.y), 1);
        ASSERT_TRUE(d.width == w || d.height == h);
        const double aspect = double(s.aspect_width) / s.aspect_height;
        ASSERT_LE(std::abs(double(d.width) / d.height - aspect) * d.height, 1.0) << w << "x" << h;
        for (auto [factor, source, room] :
             {std::tuple{l.factor_x, s.width, d.width}, {l.factor_y, s.height, d.height}}) {
          ASSERT_GE(factor, 1);
          if (factor > 1) {
            ASSERT_LE(factor * source, room);
          }
          ASSERT_GT((factor + 1) * source, room) << w << "x" << h;
        }
      }
    }
  }
}

// Whole scaling over many window sizes: the destination is the picture
// enlarged by its factors, centred inside the output; no larger height
// factor fits with a width factor as near the pixels' shape.
TEST(Layout, WholeScalingIsTheLargestWholeEnlargementThatFits) {
  const ScreenShape shapes[] = {
      {640, 400, 4, 3}, {320, 200, 4, 3}, {800, 600, 4, 3}, {1280, 1024, 4, 3}};
  for (const ScreenShape& s : shapes) {
    // The pixels' shape, fy / fx = shape_y / shape_x.
    const int64_t shape_x = int64_t{s.aspect_width} * s.height,
                  shape_y = int64_t{s.aspect_height} * s.width;
    for (int w = s.width; w <= 4000; w += 37) {
      for (int h = s.height; h <= 2400; h += 41) {
        Layout l = layout(w, h, s, Scaling::whole);
        const Rect& d = l.destination;
        ASSERT_EQ(d.width, s.width * l.factor_x);
        ASSERT_EQ(d.height, s.height * l.factor_y);
        ASSERT_LE(d.width, w);
        ASSERT_LE(d.height, h);
        ASSERT_EQ(d.x, (w - d.width) / 2);
        ASSERT_EQ(d.y, (h - d.height) / 2);
        // |fx - fy / shape| <= 1/2, in whole numbers.
        ASSERT_LE(std::abs(2 * l.factor_x * shape_y - 2 * l.factor_y * shape_x), shape_y)
            << w << "x" << h;
        const int64_t taller = l.factor_y + 1;
        const int64_t its_width =
            std::max<int64_t>(1, (2 * taller * shape_x + shape_y) / (2 * shape_y));
        ASSERT_TRUE(s.height * taller > h || s.width * its_width > w) << w << "x" << h;
      }
    }
  }
}

// The first window per screen: whole factors both ways where they fit (so
// 800 x 600 and 1024 x 768 are doubled, 320 x 200 is 5 x 6), else one whole
// factor with the other enlarging (1280 x 1024 at 4:3 is 1365 x 1024, its
// rows whole), else the largest 4:3 window that fits.
TEST(FirstWindow, Table) {
  const ScreenShape text{640, 400, 4, 3}, vga{320, 200, 4, 3}, svga{640, 480, 4, 3},
      s800{800, 600, 4, 3}, xga{1024, 768, 4, 3}, sxga{1280, 1024, 4, 3};
  struct Case {
    const char* what;
    int usable_width, usable_height;
    ScreenShape shape;
    int width, height;
  };
  const Case cases[] = {
      // clang-format off
      // what                   usable        shape  window
      {"text, 1080p",           1920, 1040,   text,  1280, 960},
      {"text, 1600p",           2560, 1600,   text,  1920, 1440},
      {"text, 4K: rows whole",  3840, 2100,   text,  2667, 2000},
      {"text, 1440p",           2560, 1400,   text,  1600, 1200},
      {"text, 768p",            1366, 728,    text,  640,  480},
      {"text, 480p: fits only", 640,  480,    text,  555,  416},
      {"13h, 1600p",            2560, 1600,   vga,   1600, 1200},
      {"13h, 1080p",            1920, 1040,   vga,   1280, 960},
      {"640x480, 1600p",        2560, 1600,   svga,  1920, 1440},
      {"800x600, 1600p",        2560, 1600,   s800,  1600, 1200},
      {"1024x768, 1600p",       2560, 1600,   xga,   2048, 1536},
      {"1024x768, 1080p",       1920, 1040,   xga,   1024, 768},
      {"1280x1024, 1600p",      2560, 1600,   sxga,  1365, 1024},
      {"1280x1024, 4K",         3840, 2100,   sxga,  2560, 1920},
      {"1280x1024, 1024p",      1280, 1024,   sxga,  1216, 912},
      // clang-format on
  };
  for (const Case& c : cases) {
    Rect r = first_window(c.usable_width, c.usable_height, c.shape);
    EXPECT_EQ(r.width, c.width) << c.what;
    EXPECT_EQ(r.height, c.height) << c.what;
  }
}

}  // namespace
