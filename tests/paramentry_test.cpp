// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter screen cell by cell, and the number editor driven by key
// scripts: what it returns, what the field shows, its beeps and pauses, and
// ESC.
#include "screens/paramentry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "engine/catalogue.h"
#include "platform/pc.h"
#include "screenshots.h"

namespace {

using screenshots::Recording;
using screenshots::TextScreen;

// In an attribute byte the low four bits are the foreground, the next three the background and the
// top bit blink. The box's 0x34 is thus background 3 with foreground 4.
constexpr uint8_t backdrop_attribute = 0x09;  // light blue on black
constexpr uint8_t shadow_attribute = 0x01;    // blue on black
constexpr uint8_t box_attribute = 0x34;       // red on cyan
constexpr uint8_t field_attribute = 0x31;     // blue on cyan
// What the type menu leaves: blinking yellow on blue.
constexpr int menu_color = 142, menu_background = 1;
// Colour 142 is 128 for blink plus 14 for yellow; with background 1 in the high half this gives
// 0x80 + 0x10 + 0x0E = 0x9E.
constexpr uint8_t menu_blank_attribute = 0x9E;

std::string run(char c, int count) { return std::string(size_t(count), c); }

std::string shading(std::vector<std::pair<char, int>> runs) {
  std::string out;
  for (auto [c, count] : runs) out += run(c, count);
  return out;
}

// Builds the expected screen in layers, so the order of the puts matters: backdrop, shadow, box,
// text. The backdrop's runs add up to 78 cells, columns 2 to 79, which leaves columns 1 and 80 as
// the menu's blanks. The shadow lies two columns right of the box and one row below it, and its
// runs change at the same columns as the backdrop's: there only the colour differs, not the
// shading.
TextScreen parameter_screen() {
  TextScreen screen(menu_blank_attribute);
  const std::string backdrop =
      shading({{'\xB0', 15}, {'\xB1', 16}, {'\xB2', 16}, {'\xB1', 16}, {'\xB0', 15}});
  for (int row = 1; row <= 25; ++row) screen.put(2, row, backdrop, backdrop_attribute);
  for (int row = 7; row <= 19; ++row) screen.put(69, row, run('\xB0', 2), shadow_attribute);
  screen.put(15, 20, shading({{'\xB0', 2}, {'\xB1', 16}, {'\xB2', 16}, {'\xB1', 16}, {'\xB0', 6}}),
             shadow_attribute);

  screen.put(13, 6, " \xC9" + run('\xCD', 52) + "\xBB ", box_attribute);
  for (int row = 7; row <= 18; ++row)
    screen.put(13, row, " \xBA" + run(' ', 52) + "\xBA ", box_attribute);
  // Replaces the plain row 12 that the loop has just put there, so it has to come after it.
  screen.put(13, 12, " \xC7" + run('\xC4', 52) + "\xB6 ", box_attribute);
  screen.put(13, 19, " \xC8" + run('\xCD', 52) + "\xBC ", box_attribute);

  const std::pair<int, const char*> lines[] = {
      {13, "For inversion mapping, try doubling the defaults."},
      {14, "Press ESC to quit program."},
      {16, "Press ENTER when image is done for color cycling."},
      {17, "Press TAB with or without cycling for  GIF  save."},
      {18, "Press any other key to clear screen."},
  };
  for (auto [row, text] : lines) screen.put(17, row, text, box_attribute);
  return screen;
}

TEST(ParameterScreen, IsDrawnOverWhatTheTypeMenuLeft) {
  Recording session;
  int status = session.run([] {
    // The colours are set before the call because the screen is cleared in whatever colours it
    // inherits: columns 1 and 80 are expected in 0x9E.
    pc::textcolor(menu_color);
    pc::textbackground(menu_background);
    inputscreen();
    return 0;
  });
  EXPECT_EQ(status, 0);
  screenshots::expect_screen(parameter_screen(), screenshots::capture(session.machine()),
                             "parameter screen");
  // The colours left behind matter to the prompts that follow: edit() changes only the foreground
  // and relies on background 3 staying set.
  EXPECT_EQ(session.machine().text_color, 4);
  EXPECT_EQ(session.machine().text_background, 3);
  EXPECT_EQ(session.bells(), 0);
  EXPECT_TRUE(session.pauses().empty());
}

// ---- the editor ------------------------------------------------------------------

constexpr int field_column = 29, field_row = 7;
constexpr int field_cells = 28;  // what the first character's wipe reaches
// Differs from the 0 that a run gives after ESC, so the status tells whether floatinput() came
// back to its caller.
constexpr int returned = 100;

struct Edit {
  int status;
  double value;
  std::string line;  // the field's 28 cells at the end
};

double edited = 0;

// The screen as the main loop has it when it asks for xcorner.
Edit edit(Recording& session, double deflt, int length = 15) {
  // After ESC the assignment below is never reached, and this reset keeps the previous entry's
  // value from being reported.
  edited = 0;
  int status = session.run([&] {
    pc::textcolor(menu_color);
    pc::textbackground(menu_background);
    inputscreen();
    pc::textcolor(1);
    pc::gotoxy(17, field_row);
    pc::cprintf("xcorner ==>");
    edited = floatinput(field_column, field_row, length, deflt);
    return returned;
  });
  return {status, edited, session.text_at(field_column, field_row, field_cells)};
}

// The text must not be longer than 28 characters, or the count becomes negative and turns into a
// huge size.
std::string field(const std::string& shown) {
  return shown + run(' ', field_cells - int(shown.size()));
}

TEST(FloatInput, KeyScripts) {
  // F1 types 0 and then its scan code.
  const std::string f1{'\0', char(pc::scan::f1)};
  struct Case {
    std::string keys;
    double deflt;
    double value;
    std::string line;
    int refusals;  // each a beep and a 1000 ms pause
  };
  // The leftover letters come from overwriting. "Not a valid float" has 17 characters and "-1.6
  // [default] " has 15, so Enter straight after a refusal leaves "at"; the shorter "1.2 [default]
  // " leaves "oat". A character typed after the refusal wipes the field first, so "9\b\r" ends
  // with the default text alone.
  const Case cases[] = {
      // clang-format off
      // keys                      default  value            line shown at the end
      {"\r",                       -1.6,   -1.6,            "-1.6 [default] ",   0},
      {"\r",                        3.2,    3.2,            "3.2 [default] ",    0},
      {"\b\r",                     -1.6,   -1.6,            "-1.6 [default] ",   0},
      {"12\b\b\r",                 -2.4,   -2.4,            "-2.4 [default] ",   0},
      {"12\b3\r",                  -1.6,   13.0,            "13",                0},
      {"1.\r",                     -1.6,    1.0,            "1.",                0},
      {".5\r",                     -1.6,    0.5,            ".5",                0},
      {"+3\r",                     -1.6,    3.0,            "+3",                0},
      {"-0.25\r",                   4.8,   -0.25,           "-0.25",             0},
      {"007\r",                    -1.6,    7.0,            "007",               0},
      // Letters, spaces, an exponent's e and a function key are dropped.
      {"1e5 x\r",                  -1.6,   15.0,            "15",                0},
      {f1 + "7\r",                 -1.6,    7.0,            "7",                 0},
      // Fourteen characters fit; the fifteenth and later are dropped.
      {"123456789012345\r",        -1.6,   12345678901234.0, "12345678901234",   0},
      {"1234567890123456\b9\r",    -1.6,   12345678901239.0, "12345678901239",   0},
      {"-\r\r",                    -1.6,   -1.6,            "-1.6 [default] at", 1},
      {".\r\r",                    -1.6,   -1.6,            "-1.6 [default] at", 1},
      {"1-2\r\r",                  -1.6,   -1.6,            "-1.6 [default] at", 1},
      {"1..5\r\r",                 -1.6,   -1.6,            "-1.6 [default] at", 1},
      {"+-3\r\r",                  -1.6,   -1.6,            "-1.6 [default] at", 1},
      {"1..5\r2\r",                -1.6,    2.0,            "2",                 1},
      {"1..5\r9\b\r",              -1.6,   -1.6,            "-1.6 [default] ",   1},
      {"--\r+\r\r",                 1.2,    1.2,            "1.2 [default] oat", 2},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    Recording session;
    session.type(c.keys);
    Edit result = edit(session, c.deflt);
    EXPECT_EQ(result.status, returned);
    EXPECT_EQ(result.value, c.value);
    EXPECT_EQ(result.line, field(c.line));
    // Each refusal rings the bell twice.
    EXPECT_EQ(session.bells(), 2 * c.refusals);
    EXPECT_EQ(session.pauses(), std::vector<int>(size_t(c.refusals), 1000));
    EXPECT_EQ(session.keys_left(), 0u);
    // While it pauses, the refusal stands over what was typed.
    for (const auto& still : session.stills)
      EXPECT_EQ(still.text.characters[field_row - 1].substr(field_column - 1, field_cells),
                field("Not a valid float"));
  }
}

TEST(FloatInput, TypedCharactersAreShownInTheCurrentColours) {
  Recording session;
  session.type("-1.25\r");
  Edit result = edit(session, -1.6);
  EXPECT_EQ(result.value, -1.25);
  TextScreen expected = parameter_screen();
  expected.put(17, field_row, "xcorner ==>", field_attribute);
  // Typing the first character wipes the whole field, so the blanks after the number also take the
  // field's colours.
  expected.put(field_column, field_row, field("-1.25"), field_attribute);
  screenshots::expect_screen(expected, screenshots::capture(session.machine()), "after the entry");
}

TEST(FloatInput, TheDefaultTextIsWrittenInTheFieldsColoursOverTheBox) {
  Recording session;
  session.type("\r");
  edit(session, -0.6);
  TextScreen expected = parameter_screen();
  expected.put(17, field_row, "xcorner ==>", field_attribute);
  // No character was typed, so nothing wiped the field: only these 15 cells change colour, and the
  // rest keep the box's.
  expected.put(field_column, field_row, "-0.6 [default] ", field_attribute);
  screenshots::expect_screen(expected, screenshots::capture(session.machine()), "default shown");
}

TEST(FloatInput, EscEndsTheProgramOnAClearedScreenWithoutTheFarewell) {
  // ESC is tried on an empty field, after some digits, after a refusal, and with 14 characters
  // typed, when the field takes no more digits but must still heed ESC.
  const char* scripts[] = {"\x1b", "12\x1b", "1..5\r\x1b", "99999999999999\x1b"};
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    Recording session;
    session.type(keys);
    session.type("5\r");  // never read
    Edit result = edit(session, -1.6);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(session.keys_left(), 2u);
    const pc::Machine& m = session.machine();
    EXPECT_EQ(m.cursor_shape, pc::cursor_normal);
    EXPECT_EQ(m.text_color, 7);
    EXPECT_EQ(m.text_background, 0);
    screenshots::expect_screen(TextScreen(0x07), screenshots::capture(m), "after ESC");
  }
}

// The editor's buffer holds 18 bytes; a longer length is held to it.
TEST(FloatInput, ALengthBeyondTheBufferIsHeldToIt) {
  Recording session;
  session.type("12345678901234567890\r");
  // The length counts the terminating zero, as the limit of 14 characters at length 15 shows. Of
  // the 40 asked for, 18 bytes remain: 17 digits and the zero, so the last three digits typed are
  // dropped.
  Edit result = edit(session, 0.0, 40);
  EXPECT_EQ(result.status, returned);
  // This lies above 2^53, where doubles are 2 apart, so the literal is really 12345678901234568.
  // The 17 digits must be rounded the same way for the exact comparison to hold.
  EXPECT_EQ(result.value, 12345678901234567.0);
  EXPECT_EQ(result.line, field("12345678901234567"));
}

}  // namespace
