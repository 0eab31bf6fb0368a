// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter report over a picture: the blanked band and the five lines,
// read back from video memory cell by cell, in a VESA mode (the ROM's 8 x 16
// glyphs drawn pixel by pixel) and in mode 13h (the standard output's 8 x 8
// glyphs on its 40 x 25 grid), and its wait for a key; a window deeper
// than the doubles with the digits it needs, laid out within the screen.
#include "screens/report.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/wide_window.h"
#include "platform/machine.h"
#include "screenshots.h"

namespace {

using pc::headless::Session;

constexpr int returned = 100;
constexpr uint8_t picture_color = 120;
constexpr uint8_t brightest_entry = 67;  // of the palette as loaded
constexpr int band_column = 5, band_first_row = 17, band_width = 32;

struct WindowCase {
  const char* what;
  int8_t choice;
  double xcorner, xside, ycorner, yside;
  std::vector<std::string> band;  // rows 17 to 23 from column 5, 32 cells each
};

std::string cells(const std::string& text) {
  return text + std::string(band_width - text.size(), ' ');
}

const WindowCase cases[] = {
    {"formula x with its defaults",
     24,
     -0.8,
     1.6,
     -0.6,
     1.2,
     {cells(""), cells("  formula: x "), cells("  xcorner: -0.80000000000000 "),
      cells("  xside  :  1.60000000000000 "), cells("  ycorner: -0.60000000000000 "),
      cells("  yside  :  1.20000000000000 "), cells("")}},
    // A typed xcorner of 9 is limited before the report sees it; the widest
    // values of the limits still fit the band.
    {"the limited window",
     1,
     engine::limited(engine::xcorner_limit, 9.0),
     engine::limited(engine::xside_limit, -20.0),
     engine::limited(engine::ycorner_limit, 7.0),
     engine::limited(engine::yside_limit, 12.01),
     {cells(""), cells("  formula: a "), cells("  xcorner: -8.00000000000000 "),
      cells("  xside  :  16.00000000000000 "), cells("  ycorner: -6.00000000000000 "),
      cells("  yside  :  12.00000000000000 "), cells("")}},
};

const WindowCase* current = nullptr;

// A picture of one colour in `mode`, the window put in force by `put`,
// then the report over it.
int report_over(Session& session, int mode, int8_t choice, const std::function<void()>& put) {
  return session.run([&] {
    state = ProgramState{};
    state.font = pc::bios_fontpointer(6);
    if (initvesa() != 0) state.vesaflag = 1;
    getansiforeground();
    state.mode = int16_t(mode);
    setmode(mode);
    setpalette(&engine::palette[0][0]);
    cls(picture_color);
    state.choice = choice;
    put();
    showparameters();
    return returned;
  });
}

// The window of the current case, written to the doubles alone, as the
// parameter entry writes it.
int report(Session& session, int mode) {
  return report_over(session, mode, current->choice, [] {
    state.xcorner = current->xcorner;
    state.xside = current->xside;
    state.ycorner = current->ycorner;
    state.yside = current->yside;
  });
}

// The picture as it should stand: glyph cells of `cell_height` rows from
// `font` over the band, in `fore` on 0, the rest untouched.
std::vector<uint8_t> expected_picture(int width, int height, const uint8_t* font, int cell_height,
                                      uint8_t fore, const std::vector<std::string>& band,
                                      int first_row = band_first_row) {
  std::vector<uint8_t> picture(size_t(width) * size_t(height), picture_color);
  for (size_t line = 0; line < band.size(); ++line)
    for (size_t k = 0; k < band[line].size(); ++k) {
      const uint8_t* glyph = &font[uint8_t(band[line][k]) * cell_height];
      int left = (band_column - 1 + int(k)) * 8;
      int top = (first_row - 1 + int(line)) * cell_height;
      for (int r = 0; r < cell_height; ++r)
        for (int b = 0; b < 8; ++b)
          picture[size_t(top + r) * size_t(width) + size_t(left + b)] =
              (glyph[r] & (0x80 >> b)) ? fore : 0;
    }
  return picture;
}

// Cells (column, row) of the character grid where the pictures differ.
std::string differing_cells(const std::vector<uint8_t>& expected, const Session& session, int width,
                            int height, int cell_height) {
  std::string out;
  for (int row = 0; row < height / cell_height; ++row)
    for (int column = 0; column < width / 8; ++column) {
      bool same = true;
      for (int r = 0; r < cell_height && same; ++r)
        for (int b = 0; b < 8 && same; ++b) {
          int x = column * 8 + b, y = row * cell_height + r;
          same = expected[size_t(y) * size_t(width) + size_t(x)] == session.pixel(x, y);
        }
      if (!same) out += " (" + std::to_string(column + 1) + "," + std::to_string(row + 1) + ")";
    }
  return out.empty() ? " none" : out;
}

TEST(Report, InAVesaModeTheLinesAreDrawnInTheBrightestColourOnBlack) {
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    current = &c;
    Session session;
    session.key(' ');
    EXPECT_EQ(report(session, 0x101), returned);
    ASSERT_EQ(session.machine().width, 640);
    ASSERT_EQ(session.machine().height, 480);
    std::vector<uint8_t> expected =
        expected_picture(640, 480, pc::font_8x16, 16, brightest_entry, c.band);
    EXPECT_EQ(differing_cells(expected, session, 640, 480, 16), " none");
    EXPECT_EQ(session.keys_left(), 0u);
  }
}

TEST(Report, InMode13hTheLinesGoThroughTheStandardOutputInLightBlue) {
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    current = &c;
    Session session;
    session.key(' ');
    EXPECT_EQ(report(session, 0x13), returned);
    ASSERT_EQ(session.machine().width, 320);
    const int standard_color = state.ansiforeground;
    std::vector<uint8_t> expected =
        expected_picture(320, 200, pc::font_8x8, 8, uint8_t(standard_color), c.band);
    EXPECT_EQ(differing_cells(expected, session, 320, 200, 8), " none");
    const pc::Rgb6 blue = session.machine().dac[standard_color];
    EXPECT_EQ(blue.red, 0);
    EXPECT_EQ(blue.green, 32);
    EXPECT_EQ(blue.blue, 63);
  }
}

TEST(Report, WaitsForOneKeyOfItsOwn) {
  current = &cases[0];
  {
    Session session;
    EXPECT_EQ(report(session, 0x101), pc::headless::script_ran_out);
  }
  {
    // A function key's first code ends the report; its second stays queued.
    Session session;
    session.function_key(pc::scan::f1);
    EXPECT_EQ(report(session, 0x101), returned);
    EXPECT_TRUE(session.machine().key_waiting());
  }
}

// A window deeper than the doubles: at a side of 1e-20, 25 decimals place
// each pixel of 320 x 200 and of 640 x 480 to a hundredth of its width, the
// sides in e-notation with the same digits. On mode 13h's 40 columns a
// corner takes two lines, the second under its first decimals, and the
// band grows up from its last row; on 80 columns each takes one, the band
// wider.
TEST(Report, ADeepWindowShowsTheDigitsItNeedsWithinTheScreen) {
  const engine::WideWindow deep = engine::read_window(
      {"0.3839719050146403062546406709750533", "1e-20", "-0.7833333333333332149", "1e-20"});
  auto cells_of = [](int width) {
    return [width](const std::string& text) {
      return text + std::string(size_t(width) - text.size(), ' ');
    };
  };
  const auto narrow = cells_of(band_width), wide = cells_of(42);
  struct Case {
    int mode, width, height, cell_height, first_row;
    const uint8_t* font;
    std::vector<std::string> band;
  };
  const Case cases[] = {
      {0x13,
       320,
       200,
       8,
       15,
       pc::font_8x8,
       {narrow(""), narrow("  formula: a "), narrow("  xcorner:  0.38397190501464 "),
        narrow("              03062546407 "), narrow("  xside  :  1.00000e-20 "),
        narrow("  ycorner: -0.78333333333333 "), narrow("              32149000000 "),
        narrow("  yside  :  1.00000e-20 "), narrow("")}},
      {0x101,
       640,
       480,
       16,
       band_first_row,
       pc::font_8x16,
       {wide(""), wide("  formula: a "), wide("  xcorner:  0.3839719050146403062546407 "),
        wide("  xside  :  1.00000e-20 "), wide("  ycorner: -0.7833333333333332149000000 "),
        wide("  yside  :  1.00000e-20 "), wide("")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Session session;
    session.key(' ');
    EXPECT_EQ(report_over(session, c.mode, 1, [&] { set_window(deep); }), returned);
    const uint8_t fore = c.mode == 0x13 ? uint8_t(state.ansiforeground) : brightest_entry;
    EXPECT_EQ(differing_cells(expected_picture(c.width, c.height, c.font, c.cell_height, fore,
                                               c.band, c.first_row),
                              session, c.width, c.height, c.cell_height),
              " none");
  }
}

}  // namespace
