// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor picture that the front-ends draw: text cells through the ROM font
// with blink and cursor, graphics through the DAC, and what a frame must
// draw again. No display is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/session.h"
#include "platform/machine.h"
#include "platform/output/picture.h"
#include "platform/pc.h"

namespace {

using pc::output::BlinkPhase;
using pc::output::Frame;

constexpr int text_width = 640, text_height = 400;

uint32_t text_colour(int index) {
  const uint8_t* c = pc::text_palette_rgb[index];
  return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

Frame blank_text_frame() {
  Frame frame;
  for (auto& row : frame.text)
    for (auto& cell : row) cell = {' ', 0x07};
  frame.cursor_shape = pc::cursor_hidden;
  return frame;
}

std::vector<uint32_t> draw(const Frame& frame, BlinkPhase blink) {
  std::vector<uint32_t> out(size_t(text_width) * text_height, 0xDEADBEEF);
  pc::output::draw(frame, blink, out.data(), text_width);
  return out;
}

TEST(DacTo8Bit, EverySixBitValueRoundsToNearest) {
  for (int v = 0; v < 64; ++v)
    EXPECT_EQ(pc::output::dac_to_8bit(uint8_t(v)), std::lround(v * 255.0 / 63.0)) << v;
  EXPECT_EQ(pc::output::dac_to_8bit(63), 255);
}

// Cell (column 3, row 2) holds 'A' in yellow on blue: every pixel of its
// 8 x 16 block is the glyph's bit in one of the two colours.
TEST(DrawText, CellShowsItsGlyphInItsColours) {
  Frame frame = blank_text_frame();
  frame.text[1][2] = {'A', 0x1E};
  std::vector<uint32_t> out = draw(frame, {true, true});
  const uint8_t* glyph = &pc::font_8x16['A' * 16];
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      uint32_t expected = (glyph[line] & (0x80 >> x)) ? text_colour(14) : text_colour(1);
      ASSERT_EQ(out[size_t(16 + line) * text_width + 16 + x], expected) << line << "," << x;
    }
  EXPECT_EQ(out[0], text_colour(0));  // a blank light-grey-on-black cell
}

TEST(DrawText, BlinkingCellShowsOnlyItsBackgroundInTheOffPhase) {
  Frame frame = blank_text_frame();
  frame.text[0][0] = {0xDB, 0x8E | 0x20};  // full block, blinking yellow on green
  std::vector<uint32_t> on = draw(frame, {true, true});
  std::vector<uint32_t> off = draw(frame, {true, false});
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      const size_t at = size_t(line) * text_width + x;
      ASSERT_EQ(off[at], text_colour(2));
      if (pc::font_8x16[0xDB * 16 + line] & (0x80 >> x)) {
        ASSERT_EQ(on[at], text_colour(14));
      }
    }
}

TEST(DrawText, NormalCursorIsAnUnderlineInTheForegroundAndHiddenOtherwise) {
  Frame frame = blank_text_frame();
  frame.text[24][79] = {' ', 0x4F};  // white on red, bottom-right corner
  frame.cursor_column = 80;
  frame.cursor_row = 25;
  frame.cursor_shape = pc::cursor_normal;
  std::vector<uint32_t> shown = draw(frame, {true, true});
  const size_t top = size_t(24 * 16) * text_width + 79 * 8;
  for (int line = 0; line < 16; ++line) {
    const uint32_t expected = (line == 13 || line == 14) ? text_colour(15) : text_colour(4);
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(shown[top + size_t(line) * text_width + x], expected) << line;
  }
  std::vector<uint32_t> off_phase = draw(frame, {false, true});
  frame.cursor_shape = pc::cursor_hidden;
  std::vector<uint32_t> hidden = draw(frame, {true, true});
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(off_phase[top + 13 * text_width + x], text_colour(4));
    EXPECT_EQ(hidden[top + 14 * text_width + x], text_colour(4));
  }
}

TEST(BlinkPhase, FollowsTheVgaFrameCount) {
  struct Case {
    int64_t ms;
    bool cursor_on, text_on;
  };
  // 70 frames a second: the cursor toggles every 8 frames (114.3 ms), blinking
  // characters every 16 (228.6 ms).
  const Case cases[] = {{0, true, true},    {114, true, true},  {115, false, true},
                        {228, false, true}, {229, true, false}, {457, false, false},
                        {458, true, true},  {1000, true, true}};
  for (const Case& c : cases) {
    BlinkPhase p = pc::output::blink_phase(c.ms);
    EXPECT_EQ(p.cursor_on, c.cursor_on) << c.ms;
    EXPECT_EQ(p.text_on, c.text_on) << c.ms;
  }
}

// A graphics frame captured from the machine shows video memory through
// the DAC, row after row at the texture's own pitch.
TEST(DrawGraphics, CapturedVideoMemoryThroughTheDac) {
  pc::Machine machine;
  {
    std::lock_guard guard(machine.lock);
    machine.video_mode = 0x13;
    machine.width = 320;
    machine.height = 200;
    machine.dac[0] = {0, 0, 0};
    machine.dac[7] = {63, 32, 1};
    machine.dac[200] = {10, 20, 30};
  }
  uint8_t* vram = machine.video_memory();
  for (int i = 0; i < 320 * 200; ++i) vram[i] = 0;
  vram[0] = 7;
  vram[319] = 200;
  vram[199 * 320 + 5] = 7;

  Frame frame;
  pc::output::capture(machine, frame);
  const int pitch = 384;  // wider than the screen, as a texture's rows may be
  std::vector<uint32_t> out(size_t(pitch) * 200, 0xDEADBEEF);
  pc::output::draw(frame, {true, true}, out.data(), pitch);
  using pc::output::dac_to_8bit;
  auto rgb = [](uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{dac_to_8bit(r)} << 16 | uint32_t{dac_to_8bit(g)} << 8 | dac_to_8bit(b);
  };
  const uint32_t seven = rgb(63, 32, 1), two_hundred = rgb(10, 20, 30);
  EXPECT_EQ(out[0], seven);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(out[319], two_hundred);
  EXPECT_EQ(out[320], 0xDEADBEEFu);  // past the row: the pitch's slack is not touched
  EXPECT_EQ(out[size_t(199) * pitch + 5], seven);
}

TEST(VisibleBlink, OnlyWhatTheScreenShowsCounts) {
  Frame a = blank_text_frame();
  // No cursor and no blinking cell: the blink phases do not matter.
  EXPECT_EQ(pc::output::visible_blink(a, {true, true}),
            pc::output::visible_blink(a, {false, false}));
  a.cursor_shape = pc::cursor_normal;
  EXPECT_NE(pc::output::visible_blink(a, {true, true}),
            pc::output::visible_blink(a, {false, true}));
  EXPECT_EQ(pc::output::visible_blink(a, {true, true}),
            pc::output::visible_blink(a, {true, false}));
  a.text[0][0].attribute = 0x8F;
  EXPECT_NE(pc::output::visible_blink(a, {true, true}),
            pc::output::visible_blink(a, {true, false}));
  Frame g;
  g.width = 320;
  g.height = 200;
  EXPECT_EQ(pc::output::visible_blink(g, {true, true}),
            pc::output::visible_blink(g, {false, false}));
}

// A capture copies what may have changed and says what did: nothing when
// the program drew nothing (however long window A stays where it is), the
// rows of a pixel written through any bank, all of it for a palette step, a
// new mode or a text change, and the rows of text that the BIOS draws.
TEST(Capture, SaysWhatChangedSinceTheLastFrame) {
  using pc::output::FrameChanges;
  pc::headless::Session session;
  Frame frame;
  struct Seen {
    const char* what;
    FrameChanges changes;
  };
  std::vector<Seen> seen;
  auto look = [&](const char* what) {
    seen.push_back({what, pc::output::capture(session.machine(), frame)});
  };
  session.run([&] {
    look("text screen, first");
    look("text screen, unchanged");
    pc::cprintf("x");
    look("a character");
    pc::VESAMODE info{};
    pc::vbe_modeinfo(0x101, &info);
    pc::vbe_setmode(0x101);
    look("640 x 480");
    look("640 x 480, unchanged");
    info.winfuncptr(0, 0, 3);              // bank 3, from byte 196608
    pc::pokeb(uint16_t(20 * 640 + 5), 9);  // byte 209413: row 327
    look("one pixel in bank 3");
    info.winfuncptr(0, 0, 0);
    look("window A moved away, nothing written");
    pc::outp(pc::dac_write_index_port, 9);
    for (int c = 0; c < 3; ++c) pc::outp(pc::dac_data_port, 40);
    look("a DAC entry");
    pc::bios_setmode(0x13);
    look("mode 13h");
    pc::gotoxy(1, 3);
    pc::printf("A");
    look("a glyph on row 3");
    pc::pokeb(0, 0);
    look("a pixel written with its own value");
    return 0;
  });
  struct Expected {
    bool whole;
    int first_row, end_row;
  };
  const Expected expected[] = {
      // clang-format off
      {true,  0,   0},    // text screen, first
      {false, 0,   0},    // unchanged
      {true,  0,   0},    // a character
      {true,  0,   0},    // 640 x 480
      {false, 0,   0},    // unchanged
      {false, 327, 328},  // one pixel in bank 3
      {false, 0,   0},    // moved away
      {true,  0,   0},    // a DAC entry
      {true,  0,   0},    // mode 13h
      {false, 16,  23},   // a glyph on row 3, down to its last row with ink
      {false, 0,   0},    // the same value
      // clang-format on
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].what);
    EXPECT_EQ(seen[i].changes.whole, expected[i].whole);
    if (expected[i].whole) continue;
    EXPECT_EQ(seen[i].changes.any(), expected[i].first_row < expected[i].end_row);
    if (!seen[i].changes.any()) continue;
    EXPECT_EQ(seen[i].changes.first_row, expected[i].first_row);
    EXPECT_EQ(seen[i].changes.end_row, expected[i].end_row);
  }
  // The frame holds the screen as it now is.
  EXPECT_EQ(frame.width, 320);
  std::vector<uint8_t> screen(64000);
  session.machine().copy_video(0, 64000, screen.data());
  EXPECT_EQ(frame.pixels, screen);
}

// The pointer over each screen as the machine goes through them: hidden
// over the text screens, a cross over the pictures of every mode, and
// hidden again once the program is back in text.
TEST(Pointer, ACrossOverPicturesAndHiddenOverText) {
  pc::headless::Session session;
  Frame frame;
  std::vector<std::pair<std::string, bool>> seen;
  auto look = [&](const char* what) {
    pc::output::capture(session.machine(), frame);
    seen.emplace_back(what, pc::output::shows_cross_pointer(frame));
  };
  session.run([&] {
    look("the text screen");
    pc::bios_setmode(pc::bios_mode_vga);
    look("320 x 200");
    pc::vbe_setmode(0x107);
    look("1280 x 1024");
    pc::bios_setmode(pc::bios_mode_text);
    pc::cprintf("SELECT GRAPHICS MODE");
    look("the text screen again");
    return 0;
  });
  const std::vector<std::pair<std::string, bool>> expected = {
      {"the text screen", false},
      {"320 x 200", true},
      {"1280 x 1024", true},
      {"the text screen again", false},
  };
  EXPECT_EQ(seen, expected);
}

// The busy pointer shows over any screen while the program says so, and
// the window's title carries the program's title and progress after the
// front-end's name, each only when there is one.
TEST(Pointer, BusyWhileTheProgramSaysSoAndTheTitleSaysWhatItTells) {
  pc::headless::Session session;
  Frame frame;
  struct Seen {
    bool busy;
    std::string title, caption;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    pc::output::capture(session.machine(), frame);
    seen.push_back({pc::output::shows_busy_pointer(frame),
                    pc::output::window_title("VORTALIS", frame), pc::output::caption(frame)});
  };
  session.run([&] {
    look();
    pc::host_title("formula a");
    pc::mouse_pointershape(pc::PointerShape::busy);
    look();
    pc::host_progress(37);
    look();
    pc::host_title("");
    look();
    pc::host_progress(-1);
    pc::mouse_pointershape(pc::PointerShape::cross);
    look();
    return 0;
  });
  ASSERT_EQ(seen.size(), 5u);
  const std::string dash = " \u2014 ";
  EXPECT_FALSE(seen[0].busy);
  EXPECT_EQ(seen[0].title, "VORTALIS");
  EXPECT_EQ(seen[0].caption, "");
  EXPECT_TRUE(seen[1].busy);
  EXPECT_EQ(seen[1].title, "VORTALIS" + dash + "formula a");
  EXPECT_EQ(seen[2].title, "VORTALIS" + dash + "formula a" + dash + "37 %");
  EXPECT_EQ(seen[2].caption, "formula a" + dash + "37 %");
  EXPECT_EQ(seen[3].title, "VORTALIS" + dash + "37 %");
  EXPECT_FALSE(seen[4].busy);
  EXPECT_EQ(seen[4].title, "VORTALIS");
}

}  // namespace
