// SPDX-License-Identifier: GPL-3.0-or-later
// Text over a picture: opaque 8 x 16 glyphs plotted from the ROM font in the
// VESA modes, the standard output in mode 13h.
#include "display/graphtext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "platform/headless/session.h"
#include "platform/machine.h"

namespace {

using pc::AdapterConfig;
using pc::headless::Session;

constexpr uint8_t background = 120;

// A font in which every glyph row differs from its neighbours, so a glyph
// drawn from the wrong character, row or bit shows.
std::vector<uint8_t> test_font() {
  std::vector<uint8_t> font(256 * 16);
  for (int k = 0; k < 256; ++k)
    for (int r = 0; r < 16; ++r) font[k * 16 + r] = uint8_t(k * 37 + r * 11 + (k >> 3));
  return font;
}

// Switches to `mode`, fills the screen and runs `body`.
int in_mode(Session& session, int mode, const std::function<void()>& body) {
  state = ProgramState{};
  return session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = static_cast<int16_t>(mode);
    setmode(mode);
    cls(background);
    body();
    return 0;
  });
}

struct GlyphCase {
  AdapterConfig config;
  int mode;
  std::string text;
  int x, y;
};

AdapterConfig geometry(uint16_t window_kb, uint16_t granularity_kb) {
  AdapterConfig config;
  config.window_size_kb = window_kb;
  config.window_granularity_kb = granularity_kb;
  return config;
}

// Draws the case's text in `font` and checks its cells and a one-pixel ring
// around them, which must still show the picture.
void check_glyphs(const GlyphCase& c, const uint8_t* font) {
  Session session(c.config);
  in_mode(session, c.mode, [&] {
    state.font = font;
    drawtext(c.text.c_str(), c.x, c.y, 200, 100);
  });
  const int left = (c.x - 1) * 8, top = (c.y - 1) * 16;
  const int right = left + 8 * int(c.text.size());  // one past the last column
  for (int row = top - 1; row <= top + 16; ++row) {
    for (int column = left - 1; column <= right; ++column) {
      if (column < 0 || row < 0 || column >= state.xres || row >= state.yres) continue;
      int want = background;
      if (column >= left && column < right && row >= top && row < top + 16) {
        const int k = (column - left) / 8, b = (column - left) % 8, r = row - top;
        const uint8_t glyph_row = font[uint8_t(c.text[k]) * 16 + r];
        want = (glyph_row & (0x80 >> b)) != 0 ? 200 : 100;
      }
      ASSERT_EQ(session.pixel(column, row), want) << "pixel " << column << ", " << row;
    }
  }
}

TEST(DrawText, EachCellIsItsGlyphInForeOnBack) {
  const GlyphCase cases[] = {
      {{}, 0x101, "Az\xB1", 3, 2},
      {{}, 0x101, "0", 80, 30},  // the last cell of the grid
      // Rows 48 to 63 at 1280 x 1024 hold row 51, which crosses a bank boundary.
      {geometry(64, 4), 0x107, "\x01\x7F\x80\xFF", 157, 4},
      {geometry(4, 4), 0x103, "Hello, world", 30, 20},
  };
  const std::vector<uint8_t> made = test_font();
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" at " << c.x << ", " << c.y);
    {
      SCOPED_TRACE("a font whose every row differs");
      check_glyphs(c, made.data());
    }
    {
      SCOPED_TRACE("the ROM font");
      check_glyphs(c, pc::font_8x16);
    }
  }
}

TEST(DrawText, SpacesFromTheRomFontFillTheirCellsWithBack) {
  Session session;
  in_mode(session, 0x101, [] {
    state.font = pc::bios_fontpointer(6);
    drawtext(std::string(32, ' ').c_str(), 5, 13, 15, 4);
  });
  for (int row = 190; row <= 209; ++row) {
    for (int column = 30; column <= 289; ++column) {
      const bool inside = column >= 32 && column <= 287 && row >= 192 && row <= 207;
      ASSERT_EQ(session.pixel(column, row), inside ? 4 : background) << column << ", " << row;
    }
  }
}

TEST(DrawText, AnEmptyStringDrawsNothing) {
  Session session;
  uint64_t calls = 0;
  in_mode(session, 0x101, [&] {
    state.font = pc::bios_fontpointer(6);
    calls = session.machine().window_a_calls;
    drawtext("", 5, 13, 15, 4);
    calls = session.machine().window_a_calls - calls;
  });
  EXPECT_EQ(calls, 0u);
  for (int row = 0; row < 480; ++row)
    for (int column = 0; column < 640; ++column) ASSERT_EQ(session.pixel(column, row), background);
}

// What mode 13h shows and where the cursor ends after `draw`.
struct VgaText {
  std::vector<uint8_t> picture;
  int column = 0, row = 0;
  bool operator==(const VgaText&) const = default;
};

VgaText in_vga(const std::function<void()>& draw) {
  Session session;
  const std::vector<uint8_t> font = test_font();
  VgaText out;
  in_mode(session, 0x13, [&] {
    state.font = font.data();
    draw();
    out.column = session.machine().cursor_column;
    out.row = session.machine().cursor_row;
  });
  out.picture.resize(64000);
  session.machine().copy_video(0, 64000, out.picture.data());
  return out;
}

TEST(DrawText, InMode13hTheStandardOutputWritesAndTheColoursDoNotMatter) {
  const VgaText printed = in_vga([] {
    pc::gotoxy(3, 4);
    pc::printf("%s", "Hi!");
  });
  EXPECT_EQ(in_vga([] { drawtext("Hi!", 3, 4, 200, 100); }), printed);
  EXPECT_EQ(in_vga([] { drawtext("Hi!", 3, 4, 1, 2); }), printed);
  EXPECT_EQ(printed.column, 6);
  EXPECT_EQ(printed.row, 4);
}

}  // namespace
