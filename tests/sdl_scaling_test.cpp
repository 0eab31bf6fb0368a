// The window geometry of the SDL front-end: destination rectangles, sharp
// enlargement factors and the first window size, without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "platform/sdl/layout.h"

namespace {

using pc::sdl::initial_window;
using pc::sdl::layout;
using pc::sdl::Layout;
using pc::sdl::Rect;
using pc::sdl::screen_shape;
using pc::sdl::ScreenShape;

TEST(ScreenShape, TextAndVgaAreFourByThreeAndVesaHasSquarePixels) {
  struct Case {
    int mode, width, height;
    ScreenShape expected;
  };
  // The text mode row passes 0 by 0 and still expects 640x400, so there the size comes from the
  // mode and not from the arguments.
  const Case cases[] = {
      // mode  width height  shape
      {0x03,   0,    0,      {640, 400, 4, 3}},
      {0x13,   320,  200,    {320, 200, 4, 3}},
      {0x101,  640,  480,    {640, 480, 640, 480}},
      {0x103,  800,  600,    {800, 600, 800, 600}},
      {0x105,  1024, 768,    {1024, 768, 1024, 768}},
      {0x107,  1280, 1024,   {1280, 1024, 1280, 1024}},
  };
  for (const Case& c : cases) {
    ScreenShape s = screen_shape(c.mode, c.width, c.height);
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(s.width, c.expected.width);
    EXPECT_EQ(s.height, c.expected.height);
    // Cross-multiplying compares the ratios and not their terms, so 4:3 and 640:480 count as
    // equal: 4 * 480 = 3 * 640.
    EXPECT_EQ(s.aspect_width * c.expected.aspect_height,
              s.aspect_height * c.expected.aspect_width);
  }
}

TEST(Layout, Table) {
  const ScreenShape text{640, 400, 4, 3}, vga{320, 200, 4, 3}, svga{640, 480, 640, 480},
      xga{1024, 768, 1024, 768}, sxga{1280, 1024, 1280, 1024};
  struct Case {
    const char* what;
    int output_width, output_height;
    ScreenShape shape;
    // 0 sets no limit. With 2048, mode 13h on 4K drops from 9 to 6 across, since 7 * 320 = 2240 is
    // too wide, but keeps 10 down, since 10 * 200 = 2000 fits.
    int max_texture;
    Layout expected;
  };
  // Text on 1080p, worked through: the full height 1080 gives a width of 1080 * 4 / 3 = 1440, and
  // half of the 480 left over is x = 240. The factors round down, 1440 / 640 = 2.25 to 2 and 1080
  // / 400 = 2.7 to 2. They never fall below 1, even for a shrunk picture or an output of 0 by 0.
  const Case cases[] = {
      // what                          output       shape  max   destination             fx  fy
      {"text, exact 4:3",              640,  480,   text,  0,    {{0, 0, 640, 480},      1,  1}},
      {"text, twice",                  1280, 960,   text,  0,    {{0, 0, 1280, 960},     2,  2}},
      {"text, 1080p pillarbox",        1920, 1080,  text,  0,    {{240, 0, 1440, 1080},  2,  2}},
      {"13h on 4K",                    3840, 2160,  vga,   0,    {{480, 0, 2880, 2160},  9,  10}},
      {"13h, whole factors both ways", 1920, 1200,  vga,   0,    {{160, 0, 1600, 1200},  5,  6}},
      {"13h, tall window letterbox",   800,  1200,  vga,   0,    {{0, 300, 800, 600},    2,  3}},
      {"13h, odd width rounds",        1001, 750,   vga,   0,    {{0, 0, 1000, 750},     3,  3}},
      {"13h, texture limit",           3840, 2160,  vga,   2048, {{480, 0, 2880, 2160},  6,  10}},
      {"640x480 on 1080p",             1920, 1080,  svga,  0,    {{240, 0, 1440, 1080},  2,  2}},
      {"1024x768 shrunk",              512,  384,   xga,   0,    {{0, 0, 512, 384},      1,  1}},
      {"1280x1024 at 5:4 on 1080p",    1920, 1080,  sxga,  0,    {{285, 0, 1350, 1080},  1,  1}},
      {"1280x1024 twice",              2560, 2048,  sxga,  0,    {{0, 0, 2560, 2048},    2,  2}},
      {"minimised",                    0,    0,     text,  0,    {{0, 0, 0, 0},          1,  1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout got = layout(c.output_width, c.output_height, c.shape, c.max_texture);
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
      {640, 400, 4, 3}, {320, 200, 4, 3}, {800, 600, 800, 600}, {1280, 1024, 1280, 1024}};
  for (const ScreenShape& s : shapes) {
    for (int w = 200; w <= 4000; w += 37) {
      for (int h = 150; h <= 2400; h += 41) {
        // No texture limit is passed; one that took effect would break the check for the largest
        // factor below.
        Layout l = layout(w, h, s);
        const Rect& d = l.destination;
        ASSERT_GE(d.x, 0);
        ASSERT_GE(d.y, 0);
        ASSERT_LE(d.x + d.width, w);
        ASSERT_LE(d.y + d.height, h);
        // An odd remainder cannot be halved evenly, so one pixel of difference is allowed: 1001
        // wide with a 1000 wide picture leaves 1 and x = 0.
        ASSERT_LE(std::abs((w - d.width) - 2 * d.x), 1);
        ASSERT_LE(std::abs((h - d.height) - 2 * d.y), 1);
        ASSERT_TRUE(d.width == w || d.height == h);
        const double aspect = double(s.aspect_width) / s.aspect_height;
        // Multiplied by the height, the error in the ratio becomes an error in pixels of width.
        ASSERT_LE(std::abs(double(d.width) / d.height - aspect) * d.height, 1.0) << w << "x" << h;
        // Both axes go through the same checks. The first entry names std::tuple so that the
        // list's type can be deduced for the second.
        for (auto [factor, source, room] :
             {std::tuple{l.factor_x, s.width, d.width}, {l.factor_y, s.height, d.height}}) {
          ASSERT_GE(factor, 1);
          // Factor 1 is the floor and may exceed the room when the picture is shrunk, so only
          // larger factors have to fit.
          if (factor > 1) {
            ASSERT_LE(factor * source, room);
          }
          ASSERT_GT((factor + 1) * source, room) << w << "x" << h;
        }
      }
    }
  }
}

TEST(InitialWindow, LargestWholeMultipleOf640x480ThatFits) {
  struct Case {
    int usable_width, usable_height, width, height;
  };
  // On 2560x1400, three times would need a height of 1440, so the window is twice 640x480. The
  // last row has no whole multiple: the window is smaller than the usable area and keeps 4:3, with
  // 416 * 4 / 3 = 554.67 rounded to 555.
  const Case cases[] = {
      // usable      window
      {1920, 1040,   1280, 960},
      {3840, 2100,   2560, 1920},
      {2560, 1400,   1280, 960},
      {1366, 728,    640,  480},
      {640,  480,    555,  416},
  };
  for (const Case& c : cases) {
    Rect r = initial_window(c.usable_width, c.usable_height);
    EXPECT_EQ(r.width, c.width) << c.usable_width << "x" << c.usable_height;
    EXPECT_EQ(r.height, c.height) << c.usable_width << "x" << c.usable_height;
  }
}

}  // namespace
