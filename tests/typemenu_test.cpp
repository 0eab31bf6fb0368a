// SPDX-License-Identifier: GPL-3.0-or-later
// The fractal type menu: its screen cell by cell, the three prompts with
// their echoes and pauses, refused keys, and ESC at each prompt.
#include "screens/typemenu.h"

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

// Plays scripted keys at whichnewton() and compares the screens it shows with screens built here
// by hand. layout() holds the drawn menu as rows of pieces, text() turns a row into characters,
// and menu_screen() puts the rows on a blank screen, to which the tests add the echoes and prompts
// they expect. run_menu() starts the menu from a fresh program state and brings back its result,
// while the Recording keeps a still for each pause. The stills come in prompt order: stills[0] is
// the formula's echo, stills[1] the colour's and stills[2] the inversion's.
constexpr uint8_t menu_attribute = 0x1B;       // light cyan on blue
constexpr uint8_t echo_attribute = 0x9E;       // blinking yellow on blue
constexpr uint8_t inversion_attribute = 0x1D;  // light magenta on blue
constexpr uint8_t blank_attribute = 0x07;      // cleared on black, grey left from before

// ---- the layout, as the menu is drawn ----------------------------------------

struct Piece {
  // How often text is repeated, not a width: {26, H} is 26 cells, but {1, "Standard"} is eight.
  int count;
  std::string text;
};
struct LayoutRow {
  // The column is that of the leading space which text() adds, so a row at column 5 has its
  // frame's left edge in column 6.
  int row, column;
  std::vector<Piece> pieces;  // between the leading and the trailing space
};

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::vector<LayoutRow> layout() {
  const std::string H = "\xCD", V = "\xBA", h = "\xC4", v = "\xB3";
  std::vector<LayoutRow> rows = {
      {3, 12, {{1, "\xC9"}, {26, H}, {1, "\xB5"}, {1, "\x9D"}, {1, "\xC6"}, {26, H}, {1, "\xBB"}}},
      {4, 12, {{1, V}, {12, " "}, {1, "NEWTON'S METHOD FRACTAL PROGRAM"}, {12, " "}, {1, V}}},
      {5, 12, {{1, "\xC7"}, {55, h}, {1, "\xB6"}}},
      // clang-format off
      {6, 12, {{1, V}, {6, " "}, {1, "SELECT FRACTAL TYPE  (ESC TO QUIT PROGRAM):"}, {6, " "},
               {1, V}}},
      {7, 5, {{1, "\xC9"}, {6, H}, {1, "\xCA"}, {14, H}, {1, "\xD1"}, {40, H}, {1, "\xCA"},
              {6, H}, {1, "\xBB"}}},
      {8, 5, {{1, V}, {6, " "}, {1, "Standard"}, {7, " "}, {1, v}, {8, " "},
              {1, "Arbitrary aesthetic variations"}, {9, " "}, {1, V}}},
      {9, 5, {{1, "\xC7"}, {21, h}, {1, "\xC5"}, {47, h}, {1, "\xB6"}}},
      // clang-format on
  };
  const char* words[] = {"third order",   "fourth order", "fifth order", "sixth order",
                         "seventh order", "eighth order", "ninth order"};
  // Row 9 + k offers one order in three groups whose letters lie seven apart: k = 3 puts c, j and
  // q, each "fifth order", on row 12.
  for (int k = 1; k <= 7; ++k) {
    auto entry = [&](char first) {
      return std::string(1, char(first + k - 1)) + ": " + words[k - 1];
    };
    rows.push_back({9 + k,
                    5,
                    {{1, V},
                     {2, " "},
                     {1, padded(entry('a'), 19)},
                     {1, v},
                     {3, " "},
                     {1, padded(entry('h'), 24)},
                     {1, padded(entry('o'), 20)},
                     {1, V}}});
  }
  // The first two groups end on row 16, and v, w and x continue the third one below it. That
  // leaves columns 7 to 53 of rows 18 and 19 empty, which is where the colour and inversion
  // prompts appear.
  rows.push_back({17,
                  5,
                  {{1, "\xCC"},
                   {21, H},
                   {1, "\xCF"},
                   {25, H},
                   {1, "\xBB"},
                   {1, " "},
                   {1, padded("v: fourth", 20)},
                   {1, V}}});
  rows.push_back(
      {18, 5, {{1, V}, {47, " "}, {1, V}, {1, " "}, {1, padded("w: sixth", 20)}, {1, V}}});
  rows.push_back(
      {19, 5, {{1, V}, {47, " "}, {1, V}, {1, " "}, {1, padded("x: eighth", 20)}, {1, V}}});
  rows.push_back({20, 5, {{1, "\xC8"}, {47, H}, {1, "\xCA"}, {21, H}, {1, "\xBC"}}});
  return rows;
}

std::string text(const LayoutRow& row) {
  std::string line = " ";
  for (const Piece& piece : row.pieces)
    for (int i = 0; i < piece.count; ++i) line += piece.text;
  return line + " ";
}

TextScreen menu_screen() {
  TextScreen screen(blank_attribute);
  for (const LayoutRow& row : layout()) screen.put(row.column, row.row, text(row), menu_attribute);
  return screen;
}

// Where a formula's letter stands in the menu: the cell of "<letter>:".
void letter_place(char letter, int& column, int& row) {
  TextScreen menu = menu_screen();
  // The colon is what tells a menu letter from the same letter inside a word. On row 10 the h of
  // "third" in column 13 is passed over because an i follows it, and the search stops at "h:" in
  // column 32. The results go out through references because FAIL() can only be used in a function
  // returning void.
  for (row = 10; row <= 19; ++row)
    for (column = 6; column < 78; ++column)
      if (menu.character(column, row) == letter && menu.character(column + 1, row) == ':') return;
  FAIL() << "no place for " << letter;
}

// ---- running the menu ------------------------------------------------------------

constexpr int returned = 100;  // added to the result, to tell a return from an exit

struct Outcome {
  int status;
  int colorflag, invflag;
};

Outcome run_menu(Recording& session) {
  int status = session.run([] {
    // The state is global and outlives a run, so without this reset one case would see the flags
    // of the case before.
    state = ProgramState{};
    // Grey on black is set before the menu starts, so that the cells it clears but does not draw
    // on have blank_attribute, as menu_screen() expects.
    pc::textcolor(7);
    pc::textbackground(0);
    // Formulas 1 to 24 come out as 101 to 124, which cannot be mistaken for the 0 of a program
    // ended by ESC.
    return returned + whichnewton();
  });
  return {status, state.colorflag, state.invflag};
}

TEST(TypeMenu, TheLayoutRowsHaveTheirWidths) {
  // Catches a miscounted piece in the table itself, before it shows up as a puzzling screen
  // difference. Row 3 has 1 + 26 + 1 + 1 + 1 + 26 + 1 = 57 cells and the two outer spaces make 59.
  for (const LayoutRow& row : layout())
    EXPECT_EQ(text(row).size(), row.row <= 6 ? 59u : 73u) << "row " << row.row;
}

TEST(TypeMenu, EachLetterIsEchoedInBlinkingYellowOnItsOwnPlaceForASecond) {
  for (char letter = 'a'; letter <= 'x'; ++letter) {
    SCOPED_TRACE(std::string("letter ") + letter);
    Recording session;
    session.key(uint8_t(letter));
    // Answers the colour and inversion prompts, so that the menu can return; only the first still
    // is looked at here.
    session.type("aa");
    Outcome outcome = run_menu(session);
    EXPECT_EQ(outcome.status, returned + letter - 'a' + 1);
    ASSERT_FALSE(session.stills.empty());
    EXPECT_EQ(session.stills[0].milliseconds, 1000);

    TextScreen expected = menu_screen();
    int column = 0, row = 0;
    letter_place(letter, column, row);
    // Only the letter's own cell changes: the colon and the text after it keep the menu's colours.
    expected.put(column, row, std::string(1, letter), echo_attribute);
    screenshots::expect_screen(expected, session.stills[0].text, "during the echo");
  }
}

TEST(TypeMenu, XIsEchoedAtColumn56Row19) {
  int column = 0, row = 0;
  letter_place('x', column, row);
  // Counted by hand, as a check on letter_place(): the leading space is in column 5, the frame in
  // 6, 47 blanks in 7 to 53, the second frame in 54, a space in 55, and then x.
  EXPECT_EQ(column, 56);
  EXPECT_EQ(row, 19);
}

// The colour prompt, then the inversion prompt over it, each with its echo.
TEST(TypeMenu, ThePromptsFollowInOrderWithTheirEchoes) {
  struct Case {
    const char* keys;
    // The two answers are numbered differently: a and b give 1 and 2 for the colour, but 0 and 1
    // for the inversion.
    int formula, colorflag, invflag;
    int color_column, color_row, inv_column, inv_row;
  };
  const Case cases[] = {
      // keys   formula colour inv  colour echo  inversion echo
      {"xbb", 24, 2, 1, 31, 19, 32, 19},
      {"gaa", 7, 1, 0, 31, 18, 32, 18},
      {"hab", 8, 1, 1, 31, 18, 32, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Recording session;
    session.type(c.keys);
    Outcome outcome = run_menu(session);
    EXPECT_EQ(outcome.status, returned + c.formula);
    EXPECT_EQ(outcome.colorflag, c.colorflag);
    EXPECT_EQ(outcome.invflag, c.invflag);
    EXPECT_EQ(session.pauses(), (std::vector<int>{1000, 1000, 1000}));
    ASSERT_EQ(session.stills.size(), 3u);

    // One expected screen is carried through the whole case, since the menu draws over what is
    // there without clearing: the formula's echo must still be in place at the end.
    TextScreen expected = menu_screen();
    int column = 0, row = 0;
    letter_place(c.keys[0], column, row);
    expected.put(column, row, std::string(1, c.keys[0]), echo_attribute);

    expected.put(9, 18, "Select color scheme:  a: standard", menu_attribute);
    expected.put(31, 19, "b: level decomposition", menu_attribute);
    expected.put(c.color_column, c.color_row, std::string(1, c.keys[1]), echo_attribute);
    screenshots::expect_screen(expected, session.stills[1].text, "colour echo");

    // This prompt has to wipe out the colour prompt and its echo. Its choices stand in column 32,
    // one further right, so a space falls on the echo in column 31, and the trailing spaces cover
    // the rest of the longer colour texts.
    expected.put(9, 18, "Inversion mapping? :   a: no     ", inversion_attribute);
    expected.put(31, 19, " b: yes               ", inversion_attribute);
    expected.put(c.inv_column, c.inv_row, std::string(1, c.keys[2]), echo_attribute);
    screenshots::expect_screen(expected, session.stills[2].text, "inversion echo");
    screenshots::expect_screen(expected, screenshots::capture(session.machine()), "at the end");
    // 142 is 128 for blinking plus 14 for yellow; with background 1 it makes the attribute 9Eh of
    // the echo, so the echo's colours are left set on return.
    EXPECT_EQ(session.machine().text_color, 142);
    EXPECT_EQ(session.machine().text_background, 1);
  }
}

TEST(TypeMenu, RefusedKeysBeepAndAreReadAgain) {
  struct Case {
    const char* what;
    std::vector<int> keys;  // -n: a function key with scan code n
    int formula, colorflag, invflag;
    int beeps;
  };
  // Each refused code costs one beep and leaves the same prompt waiting. In the last case the 0
  // beeps, 61h is then taken as formula a, and the two b's give colour 2 and inversion 1.
  const Case cases[] = {
      {"A y z digit ENTER, then x",
       {'A', 'y', 'z', '5', pc::key_enter, 'x', 'a', 'a'},
       24,
       1,
       0,
       5},
      {"c and a digit at the colour prompt", {'a', 'c', '0', 'b', 'a'}, 1, 2, 0, 2},
      {"c, A and ENTER at the inversion prompt",
       {'a', 'a', 'c', 'A', pc::key_enter, 'b'},
       1,
       1,
       1,
       3},
      {"F1: its 0 and its scan code both beep", {-pc::scan::f1, 'a', 'a', 'a'}, 1, 1, 0, 2},
      // Scan code 61h reads as 'a' once its 0 has beeped.
      {"a scan code judged as a key of its own", {-0x61, 'b', 'b'}, 1, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording session;
    for (int key : c.keys)
      if (key < 0)
        session.function_key(uint8_t(-key));
      else
        session.key(uint8_t(key));
    Outcome outcome = run_menu(session);
    EXPECT_EQ(outcome.status, returned + c.formula);
    EXPECT_EQ(outcome.colorflag, c.colorflag);
    EXPECT_EQ(outcome.invflag, c.invflag);
    EXPECT_EQ(session.bells(), 2 * c.beeps) << "a beep is two BEL characters";
    EXPECT_EQ(session.pauses(), (std::vector<int>{1000, 1000, 1000})) << "a beep does not pause";
    // Every key was used up, so a refused key did not swallow the one after it.
    EXPECT_EQ(session.keys_left(), 0u);
    EXPECT_FALSE(session.machine().key_waiting());
  }
}

TEST(TypeMenu, EscAtEachPromptEndsTheProgramWithTheFarewell) {
  const char* scripts[] = {"\x1b", "a\x1b", "ab\x1b"};
  // The index is also the number of prompts answered before ESC: "ab" and ESC has two echoes
  // behind it, and ESC itself gets no echo pause.
  for (size_t echoes = 0; echoes < 3; ++echoes) {
    SCOPED_TRACE(scripts[echoes]);
    Recording session;
    session.type(scripts[echoes]);
    session.type("aaa");  // never read
    Outcome outcome = run_menu(session);
    EXPECT_EQ(outcome.status, 0);
    // The parentheses matter: they make a vector of `echoes` elements of 1000 each, where braces
    // would list two elements.
    EXPECT_EQ(session.pauses(), std::vector<int>(echoes, 1000));
    EXPECT_EQ(session.keys_left(), 3u);

    const pc::Machine& m = session.machine();
    EXPECT_EQ(m.cursor_shape, pc::cursor_normal);
    EXPECT_EQ(session.text_row(1), std::string(80, ' '));
    EXPECT_EQ(session.text_row(3).substr(0, 33), "Thank you for using this program.");
    // No cell may keep the menu's blue background, not even where the text is blank.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(session.attribute_at(column, row), 0x07) << column << ", " << row;
  }
}

TEST(TypeMenu, KeysTypedDuringAnEchoWaitForTheNextPrompts) {
  Recording session;
  session.key('d');
  session.key_after_ms(300, 'b');  // both come while `d` is still shown
  session.key_after_ms(300, 'b');
  Outcome outcome = run_menu(session);
  EXPECT_EQ(outcome.status, returned + 4);
  EXPECT_EQ(outcome.colorflag, 2);
  EXPECT_EQ(outcome.invflag, 1);
  EXPECT_EQ(session.bells(), 0);
  // Three echoes of 1000 ms and nothing more: the early keys neither cut an echo short nor made a
  // later prompt wait.
  EXPECT_EQ(session.clock_ms(), 3000);
}

}  // namespace
