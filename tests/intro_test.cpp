// SPDX-License-Identifier: GPL-3.0-or-later
// The intro: its picture at the points where its rules are tested hardest,
// its title lines at their cells with their pauses, the cycling and the key
// that ends it.
#include "screens/intro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/palette.h"
#include "engine/catalogue.h"
#include "platform/machine.h"
#include "screenshots.h"

namespace {

using screenshots::Recording;

constexpr int width = 320, height = 200;
constexpr int returned = 100;

// One pixel from its starting point, as the intro's picture is specified.
int reference(double x, double y) {
  double xx = 256.0, yy = 256.0;
  int step = 0;
  for (; step < 256; ++step) {
    double sqsum = x * x + y * y;
    double denom = sqsum * sqsum * sqsum * 4.0;
    if (std::fabs(denom) < 5e-05) denom = 5e-05;
    double ytemp = 0.75 * y - (3.0 * x * x * y - y * y * y) / denom;
    x = (x * x * x - 3.0 * x * y * y) / denom + 0.75 * x;
    y = ytemp;
    if (std::fabs(xx - x) < 1e-10 && std::fabs(yy - y) < 1e-10) break;
    xx = x;
    yy = y;
  }
  return std::fabs(y) > std::fabs(x) ? 0 : step % 45 + 90;
}

struct Title {
  int column, row;
  std::string text;
};

// clang-format off
const Title titles[] = {
  {14,  2, "VORTALIS  \x9D  by"},
  {14,  4, "Quistorm"},
  {17,  7, "featuring"},
  {20, 18, "VGA"},
  {16, 19, "SVGA (VESA)"},
  {16, 20, "GIF  Saving"},
  {15, 21, "Color cycling"},
  {14, 24, "{Press any key}"},
};
const Title closing[] = {
  {14, 23, "Hope you have a"},
  {14, 24, "coprocessor :-)"},
};
// clang-format on

// The standard output's characters in mode 13h: 8 x 8 glyphs of the ROM
// font in the standard output's colour on colour 0, over the picture.
void write(std::vector<uint8_t>& picture, const Title& title, uint8_t color) {
  for (size_t k = 0; k < title.text.size(); ++k) {
    const uint8_t* glyph = &pc::font_8x8[uint8_t(title.text[k]) * 8];
    int left = (title.column - 1 + int(k)) * 8, top = (title.row - 1) * 8;
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b)
        picture[size_t((top + r) * width + left + b)] = (glyph[r] & (0x80 >> b)) ? color : 0;
  }
}

// Cells of the 40 x 25 grid where two pictures differ, for the message.
std::string differing_cells(const std::vector<uint8_t>& expected,
                            const std::vector<uint8_t>& actual) {
  std::string out;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 40; ++column) {
      bool same = true;
      for (int r = 0; r < 8 && same; ++r)
        for (int b = 0; b < 8 && same; ++b) {
          size_t at = size_t((row * 8 + r) * width + column * 8 + b);
          same = expected[at] == actual[at];
        }
      if (!same) out += " (" + std::to_string(column + 1) + "," + std::to_string(row + 1) + ")";
    }
  return out;
}

struct IntroRun {
  int status;
  std::vector<int> pauses;
  std::vector<Recording::Still> stills;
  int color;  // the standard output's colour that the probe found
  bool key_was_waiting;
  size_t keys_remaining;
  int final_mode;
};

IntroRun run_intro(void (*script)(Recording&)) {
  Recording session;
  session.video_bytes = width * height;
  session.shortest_recorded_ms = 1000;
  script(session);
  int status = session.run([] {
    state = ProgramState{};
    getansiforeground();
    intro();
    return returned;
  });
  return {status,
          session.pauses(),
          session.stills,
          state.ansiforeground,
          session.machine().key_waiting(),
          session.keys_left(),
          session.machine().video_mode};
}

class Intro : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new IntroRun(run_intro([](Recording& session) { session.key(' '); }));
  }
  static void TearDownTestSuite() { delete run_; }
  static const IntroRun& run() { return *run_; }
  static const std::vector<uint8_t>& picture() { return run_->stills.at(0).video; }
  static uint8_t pixel(int column, int row) { return picture()[size_t(row * width + column)]; }

 private:
  static IntroRun* run_;
};
IntroRun* Intro::run_ = nullptr;

TEST_F(Intro, TheCornersStartFromTheWindowsCorners) {
  ASSERT_FALSE(run().stills.empty());
  EXPECT_EQ(pixel(0, 0), reference(-4.0, -4.0));
  EXPECT_EQ(pixel(319, 199), reference(-4.0 + 319 * 0.025, -4.0 + 199 * 0.04));
  EXPECT_EQ(pixel(319, 0), reference(-4.0 + 319 * 0.025, -4.0));
  EXPECT_EQ(pixel(0, 199), reference(-4.0, -4.0 + 199 * 0.04));
}

// From (-4, -4) both parts stay equal, so the pixel is banded, not black.
// The centre pixel starts at the origin: the floor on the denominator keeps
// it there, |y| = |x| = 0, and it settles at step 1.
TEST_F(Intro, TheBlackTestIsStrict) {
  ASSERT_FALSE(run().stills.empty());
  EXPECT_GE(pixel(0, 0), 90);
  EXPECT_LE(pixel(0, 0), 134);
  EXPECT_EQ(pixel(160, 100), 91);
}

TEST_F(Intro, RealRootsAreBandedAndImaginaryRootsBlack) {
  ASSERT_FALSE(run().stills.empty());
  EXPECT_EQ(pixel(200, 100), 91) << "starts on the root 1";
  EXPECT_EQ(pixel(160, 125), 0) << "starts on the root i";
  EXPECT_EQ(pixel(120, 100), 91) << "starts on the root -1";
  for (uint8_t color : picture())
    ASSERT_TRUE(color == 0 || (color >= 90 && color <= 134)) << int(color);
}

TEST_F(Intro, TheKeyboardIsNotLookedAtWhileThePictureIsDrawn) {
  ASSERT_FALSE(run().stills.empty());
  EXPECT_EQ(run().stills[0].key_tests, 0);
}

TEST_F(Intro, TheTitlesComeOneByOneWithTheirPauses) {
  const IntroRun& r = run();
  EXPECT_EQ(r.status, returned);
  ASSERT_GE(r.pauses.size(), 8u);
  EXPECT_EQ(std::vector<int>(r.pauses.begin(), r.pauses.begin() + 6),
            (std::vector<int>{1000, 2000, 2000, 2000, 2000, 2000}));
  for (size_t i = 6; i + 1 < r.pauses.size(); ++i) EXPECT_EQ(r.pauses[i], 100) << "cycling step";
  EXPECT_EQ(r.pauses.back(), 1000);

  // What stands on the screen at each pause of a second or more.
  ASSERT_EQ(r.stills.size(), 7u);
  const size_t shown_at[] = {0, 2, 3, 4, 5, 6};  // titles written before each pause
  for (size_t p = 0; p < 6; ++p) {
    std::vector<uint8_t> expected = picture();
    for (size_t t = 0; t < shown_at[p]; ++t) write(expected, titles[t], uint8_t(r.color));
    EXPECT_TRUE(expected == r.stills[p].video)
        << "pause " << p << ", cells differ:" << differing_cells(expected, r.stills[p].video);
  }

  std::vector<uint8_t> expected = picture();
  for (const Title& title : titles) write(expected, title, uint8_t(r.color));
  for (const Title& title : closing) write(expected, title, uint8_t(r.color));
  EXPECT_TRUE(expected == r.stills[6].video)
      << "closing lines, cells differ:" << differing_cells(expected, r.stills[6].video);
}

TEST_F(Intro, TheKeyThatEndsTheCyclingIsConsumedAndTextModeIsBack) {
  EXPECT_EQ(run().keys_remaining, 0u);
  EXPECT_FALSE(run().key_was_waiting);
  EXPECT_EQ(run().final_mode, 0x03);
}

// A function key's second code must not reach the mode menu either.
TEST(IntroKeys, AFunctionKeyIsConsumedWhole) {
  IntroRun r = run_intro([](Recording& session) { session.function_key(pc::scan::f1); });
  EXPECT_EQ(r.status, returned);
  EXPECT_EQ(r.keys_remaining, 0u);
  EXPECT_FALSE(r.key_was_waiting);
}

}  // namespace
