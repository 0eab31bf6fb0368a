// SPDX-License-Identifier: GPL-3.0-or-later
// The render procedure: each of the 24 renderers drawing its formula's
// picture over the whole screen through plot, windows of every sign and the
// inversion, the key test after each column, and the tune.
#include "render/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/inversion.h"
#include "engine/picture.h"
#include "formula_by_choice.h"
#include "platform/headless/session.h"

namespace {

using engine::Scheme;
using pc::headless::Session;

// ---- Whole pictures -------------------------------------------------------------------

constexpr int fill = 120;

// One corner and a signed extent for each axis, in the argument order of the renderers. A side may
// be negative or zero, so the corner isn't necessarily the smallest coordinate.
struct WindowCase {
  double xcorner, xside, ycorner, yside;
};

// The colour value of pixel (col, row), computed here from its definition.
int expected_value(int choice, const WindowCase& w, int xres, int yres, bool inversion,
                   Scheme scheme, int col, int row) {
  // The far edge is never sampled: with xcorner -1.6, xside 3.2 and 64 columns the step is 0.05,
  // and column 63 lands on 1.55, not 1.6.
  const double deltax = w.xside / xres, deltay = w.yside / yres;
  // Each coordinate comes straight from its index. Adding the step over and over would round
  // differently, and pixels are compared for equality, so a point near a colour boundary could
  // then differ.
  double x = col * deltax + w.xcorner, y = row * deltay + w.ycorner;
  // Rewrites x and y in place, so it has to come after the pixel mapping and before the iteration.
  if (inversion) engine::invert(x, y);
  return color_of(choice, scheme, iterate(choice, x, y));
}

// Runs `body` with mode 13h on, the screen filled and a small picture size.
void on_screen(Session& session, int xres, int yres, const std::function<void()>& body) {
  // The state is global and would carry flags over from the previous picture. Because of this
  // reset, a test must set invflag or colorflag inside `body`; values set before the call are
  // lost.
  state = ProgramState{};
  session.run([&] {
    setmode(0x13);
    cls(fill);
    state.xres = int16_t(xres);
    state.yres = int16_t(yres);
    body();
    return 0;
  });
}

// Recomputes every pixel of the picture and compares it with the screen left by the finished
// session. The flags are passed in, so they must match what the body put into the state.
void expect_picture(const Session& session, int choice, const WindowCase& w, int xres, int yres,
                    bool inversion, Scheme scheme) {
  int wrong = 0;
  for (int col = 0; col < xres; ++col)
    for (int row = 0; row < yres; ++row) {
      // A mode 13h pixel holds one byte, so only the low eight bits of a colour value can be
      // compared; 256 would show as 0.
      const int expected =
          expected_value(choice, w, xres, yres, inversion, scheme, col, row) & 0xFF;
      // The counter goes up on every mismatch, but only the first five are printed, which keeps a
      // wholly wrong picture from flooding the log.
      if (session.pixel(col, row) != expected && ++wrong <= 5)
        ADD_FAILURE() << engine::formula(choice).name << " pixel (" << col << ", " << row
                      << "): " << int(session.pixel(col, row)) << ", expected " << expected;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Picture, EveryRendererDrawsItsFormulaOverTheWholeScreen) {
  constexpr int xres = 24, yres = 18;
  for (const engine::Formula& entry : engine::catalogue) {
    // Each formula is drawn in the default window of its own default group, so a new catalogue
    // entry is covered without a change here.
    const engine::Window window = engine::default_window(engine::default_group(entry.choice));
    const WindowCase w{window.xcorner, window.xside, window.ycorner, window.yside};
    for (int colorflag : {1, 2}) {
      Session session;
      on_screen(session, xres, yres, [&] {
        state.colorflag = int16_t(colorflag);
        renderer_of(entry.choice)(w.xcorner, w.xside, w.ycorner, w.yside);
      });
      expect_picture(session, entry.choice, w, xres, yres, false, engine::scheme_of(colorflag));
      // Nothing outside the picture is touched.
      EXPECT_EQ(session.pixel(xres, 0), fill);
      // Columns run 0 to 23 and rows 0 to 17, so (24, 0) and (0, 18) are the nearest pixels past
      // the right and bottom edges.
      EXPECT_EQ(session.pixel(0, yres), fill);
    }
  }
}

// Five windows, with and without inversion, for six formulas: 60 pictures, each in its own
// session.
TEST(Picture, WindowsOfEverySignAndTheInversion) {
  constexpr int xres = 64, yres = 40;
  // clang-format off
  const WindowCase windows[] = {
    {-1.6,  3.2, -1.2,  2.4},
    { 1.6, -3.2,  1.2, -2.4},   // both sides negative: the picture mirrored
    { 0.3,  0,   -1.2,  2.4},   // every column the same real part
    {-1.6,  3.2,  0.7,  0},     // every row the same imaginary part
    {-8.0, 16.0, -6.0, 12.0},   // the largest window
  };
  // clang-format on
  for (const WindowCase& w : windows)
    for (bool inversion : {false, true})
      for (char letter : {'a', 'b', 'h', 'o', 'v', 'u'}) {
        // The mismatch message names only the formula and the pixel; this trace adds the window
        // and the inversion.
        SCOPED_TRACE(testing::Message()
                     << letter << " window " << w.xcorner << ", " << w.xside << ", " << w.ycorner
                     << ", " << w.yside << (inversion ? " inverted" : ""));
        Session session;
        on_screen(session, xres, yres, [&] {
          state.invflag = inversion;
          state.colorflag = 2;
          renderer_of(choice_of_letter(letter))(w.xcorner, w.xside, w.ycorner, w.yside);
        });
        expect_picture(session, choice_of_letter(letter), w, xres, yres, inversion,
                       Scheme::level_decomposition);
      }
}

// With xside 0 the column step is 0 / 40 = 0, so x stays 0.3 and each column must equal column 0.
TEST(Picture, ZeroSideRepeatsOneColumn) {
  Session session;
  on_screen(session, 40, 30, [] { compthird(0.3, 0, -1.2, 2.4); });
  for (int col = 1; col < 40; ++col)
    for (int row = 0; row < 30; ++row) ASSERT_EQ(session.pixel(col, row), session.pixel(0, row));
}

TEST(Picture, TheOriginUnderInversionIsDrawnAndTheScanGoesOn) {
  // 32 x 20 over (-1.6, 3.2, -1.0, 2.0): column 16, row 10 is exactly 0.
  ASSERT_EQ(16 * (3.2 / 32) + -1.6, 0.0);
  // Both checks need exact zeros. If rounding left a tiny remainder, inversion would yield a huge
  // finite point and the case under test would not arise.
  ASSERT_EQ(10 * (2.0 / 20) + -1.0, 0.0);
  const WindowCase w{-1.6, 3.2, -1.0, 2.0};
  for (char letter : {'a', 'g', 'n', 'u', 'x'}) {
    Session session;
    on_screen(session, 32, 20, [&] {
      state.invflag = 1;
      state.colorflag = 1;
      renderer_of(choice_of_letter(letter))(w.xcorner, w.xside, w.ycorner, w.yside);
    });
    // The origin has no finite image under inversion, so its pixel must get the colour that an
    // iteration started from NaN gives.
    const int origin = color_of(choice_of_letter(letter), Scheme::standard,
                                iterate(choice_of_letter(letter), NAN, NAN));
    EXPECT_EQ(session.pixel(16, 10), origin & 0xFF) << letter;
    // The picture went on to its last column.
    expect_picture(session, choice_of_letter(letter), w, 32, 20, true, Scheme::standard);
    // One key test per column: 32 shows that the scan was not cut short at column 16.
    EXPECT_EQ(session.key_tests(), 32);
  }
}

TEST(Picture, KeyDuringTheFirstColumnStopsAfterItAndStaysQueued) {
  Session session;
  // The key arrives at the first test, which follows column 0, so exactly one column gets drawn.
  session.key_at_test(1, 'q');
  bool waiting = false;
  const WindowCase w{-1.6, 3.2, -1.2, 2.4};
  on_screen(session, 320, 200, [&] {
    compthird(w.xcorner, w.xside, w.ycorner, w.yside);
    // Asked inside the session, right after the renderer returns: the renderer may look at the key
    // but must leave it for its caller to read.
    waiting = pc::kbhit();
  });
  EXPECT_TRUE(waiting);
  EXPECT_EQ(session.machine().key_waiting(), true);
  for (int row = 0; row < 200; ++row)
    EXPECT_EQ(session.pixel(0, row),
              expected_value(1, w, 320, 200, false, Scheme::standard, 0, row) & 0xFF);
  // A sample of every seventh column and third row. It starts at column 1, the first that would be
  // overwritten if the scan went on.
  for (int col = 1; col < 320; col += 7)
    for (int row = 0; row < 200; row += 3) ASSERT_EQ(session.pixel(col, row), fill);
  // The tune played all the same.
  ASSERT_EQ(session.tones().size(), 4u);
  const int notes[] = {220, 277, 329, 440};
  // The size assertion above ends the test on a different count, so indexing up to 3 stays in
  // range.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(session.tones()[k].frequency_hz, notes[k]);
    EXPECT_EQ(session.tones()[k].length_ms, 100);
  }
  EXPECT_EQ(session.machine().speaker_hz, 0);
}

TEST(Picture, KeyAfterAColumnLeavesTheRestFilled) {
  Session session;
  session.key_at_test(5, 'x');
  const WindowCase w{-0.8, 1.6, -0.6, 1.2};
  on_screen(session, 80, 50, [&] { bonussixth(w.xcorner, w.xside, w.ycorner, w.yside); });
  // The fifth test follows column 4, so columns 0 to 4 are complete and column 5 still has the
  // fill. A count of 5 also shows no further test after the stop.
  EXPECT_EQ(session.key_tests(), 5);
  for (int row = 0; row < 50; ++row) {
    EXPECT_EQ(session.pixel(4, row),
              expected_value(23, w, 80, 50, false, Scheme::standard, 4, row) & 0xFF);
    EXPECT_EQ(session.pixel(5, row), fill);
  }
}

TEST(Picture, TheTuneEndsEveryPicture) {
  Session session;
  on_screen(session, 16, 10, [] { vrealninth(-3.2, 6.4, -2.4, 4.8); });
  // The last column is followed by a key test too, hence 16 and not 15.
  EXPECT_EQ(session.key_tests(), 16);
  ASSERT_EQ(session.tones().size(), 4u);
  EXPECT_EQ(session.tones().back().frequency_hz, 440);
  // One 100 ms pause per note; comparing the whole list also rules out any extra pause during the
  // drawing.
  EXPECT_EQ(session.pauses(), (std::vector<int>{100, 100, 100, 100}));
  EXPECT_EQ(session.machine().speaker_hz, 0);
}

}  // namespace
