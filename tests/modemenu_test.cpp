// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics mode menu: its screen, the echo of the choice, the refusals
// of modes the adapter cannot show, the notice without a VESA BIOS, and the
// ways out.
#include "screens/modemenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/video.h"
#include "platform/headless/session.h"

namespace {

using pc::AdapterConfig;
using pc::headless::Session;

// Drives selectmode() on a headless machine with scripted keys, then compares what is left behind:
// text cells, cursor, colours, bells, pauses and the global state. Each test queues its keys
// before on_machine() starts the run, because the menu reads them from the session while it runs.
// The expected screen is built independently by menu_screen() and compared cell by cell with the
// machine's text memory. Messages that a redraw wipes out cannot be seen at the end, so Watcher
// samples them at each pause. The constant here closes the mode lists handed to the adapter.
constexpr uint16_t end_of_modes = 0xFFFF;

std::string trimmed(std::string text) {
  // For a text of spaces alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Notes what the message area of the menu shows at every pause.
class Watcher : public Session {
 public:
  using Session::Session;
  std::vector<std::string> shown;
  void pause(int milliseconds) override {
    // The sample is taken before the base class handles the pause, so it holds what the user would
    // be looking at during it. A blank message area is recorded as "", which is why the echo pause
    // after a key also adds an entry.
    shown.push_back(trimmed(text_at(20, 18, 50)));
    Session::pause(milliseconds);
  }
};

// Runs `body` from a fresh program state; returns the exit status, 0 when
// the body returns.
int on_machine(Session& session, const std::function<void()>& body) {
  // The program state is global, so without this reset the mode, VESA flag or notice counter of
  // one test would leak into the next.
  state = ProgramState{};
  // Quitting with Esc also ends the run with status 0, so a zero result alone does not prove that
  // the body ran to its end.
  return session.run([&] {
    body();
    return 0;
  });
}

// The start-up's part: detection, then the menu.
void detect_and_select() {
  // The flag is only ever raised here, never lowered; it relies on on_machine() having just reset
  // the state.
  if (initvesa() != 0) state.vesaflag = 1;
  selectmode();
}

// The default of 32 blocks is above the largest need tested below (20 for mode 107H), so memory
// plays no part unless a test passes a smaller number.
AdapterConfig adapter(std::vector<uint16_t> modes, uint16_t blocks = 32) {
  AdapterConfig config;
  config.modes = std::move(modes);
  config.memory_blocks = blocks;
  return config;
}

// ---- The menu --------------------------------------------------------------------

struct Cell {
  // The defaults are a cell of the cleared screen, a space in light grey on black, so a Screen
  // starts blank and only drawn cells need setting.
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};
using Screen = std::vector<std::vector<Cell>>;  // [row - 1][column - 1]

// Background in the high four bits, colour in the low four: attribute(14, 4) is 0x4E.
uint8_t attribute(int color, int background) { return uint8_t(background << 4 | color); }
// Bit 7 is the blink bit, so yellow on blue, 0x1E, becomes 0x9E.
uint8_t blinking(uint8_t attr) { return uint8_t(0x80 | attr); }

// The menu as it is laid out, on a cleared text screen.
Screen menu_screen() {
  Screen screen(25, std::vector<Cell>(80));
  auto put = [&](int column, int row, const std::string& text, uint8_t attr) {
    // Nothing checks the bounds, so a text must end by column 80. The cast to uint8_t keeps
    // characters such as 0xDB from turning negative where char is signed.
    for (size_t k = 0; k < text.size(); ++k)
      screen[row - 1][column - 1 + k] = Cell{uint8_t(text[k]), attr};
  };
  const uint8_t frame = attribute(14, 4);
  put(10, 6, std::string(63, '\xDB'), frame);
  put(10, 20, std::string(63, '\xDB'), frame);
  for (int row = 7; row <= 19; ++row) {
    put(10, row, "\xDB", frame);
    put(71, row, "\xDB", frame);
  }
  // Each inner line is 59 characters from column 12, so it ends at column 70, just before the
  // right side of the frame at 71.
  const std::string blank(59, ' ');
  const struct {
    int row;
    uint8_t attr;
    std::string text;
  } lines[] = {
      {7, attribute(13, 4), blank},
      {8, attribute(13, 4), "     SELECT GRAPHICS MODE     (ESC TO QUIT PROGRAM):       "},
      {9, attribute(13, 4), blank},
      {10, attribute(11, 1), blank},
      {11, attribute(11, 1), "        a: VGA 13H            ( 320 x 200 x 256)           "},
      {12, attribute(11, 1), "        b: SVGA VESA 101H    (  640 x 480 x 256)           "},
      {13, attribute(11, 1), "        c: SVGA VESA 103H    (  800 x 600 x 256)           "},
      {14, attribute(11, 1), "        d: SVGA VESA 105H    ( 1024 x 768 x 256)           "},
      {15, attribute(11, 1), "        e: SVGA VESA 107H    (1280 x 1024 x 256)           "},
      {16, attribute(11, 1), blank},
      {17, attribute(11, 2), blank},
      {18, attribute(11, 2), blank},
      {19, attribute(11, 2), blank},
  };
  for (const auto& line : lines) put(12, line.row, line.text, line.attr);
  return screen;
}

// Not to be confused with Watcher::shown: this copies the whole text screen as it stands now,
// while the member lists past messages.
Screen shown(const Session& session) {
  Screen screen(25, std::vector<Cell>(80));
  const pc::Machine& m = session.machine();
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      screen[row][column] = Cell{m.text[row][column].character, m.text[row][column].attribute};
  return screen;
}

// EXPECT rather than ASSERT lets one run report every differing cell, with its position counted
// from 1.
void expect_screen(const Screen& got, const Screen& want) {
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      EXPECT_EQ(got[row][column], want[row][column])
          << "column " << column + 1 << ", row " << row + 1 << ": '" << got[row][column].character
          << "' " << std::hex << int(got[row][column].attribute) << " for '"
          << want[row][column].character << "' " << int(want[row][column].attribute);
}

TEST(SelectMode, MenuScreenWithTheChoiceEchoedBlinking) {
  Session session;
  session.type("c");
  ASSERT_EQ(on_machine(session, detect_and_select), 0);
  Screen want = menu_screen();
  // Mode c is on row 13, and its letter is the ninth character of a line starting at column 12,
  // hence column 20; counted from 0 that is [12][19].
  want[12][19] = Cell{'c', blinking(attribute(14, 1))};  // blinking yellow over its own letter
  expect_screen(shown(session), want);
  EXPECT_EQ(session.machine().cursor_shape, pc::cursor_hidden);
  EXPECT_EQ(session.machine().text_color, 14);
  EXPECT_EQ(session.machine().text_background, 2);
  EXPECT_EQ(session.pauses(), std::vector<int>{1000});
  EXPECT_EQ(state.mode, 0x103);
}

TEST(SelectMode, EachLetterInEitherCaseChoosesItsMode) {
  const struct {
    char key;
    int mode;
  } cases[] = {{'a', 0x13}, {'b', 0x101}, {'c', 0x103}, {'d', 0x105}, {'e', 0x107},
               {'A', 0x13}, {'B', 0x101}, {'C', 0x103}, {'D', 0x105}, {'E', 0x107}};
  // A new session for each key keeps the bell count and any unread keys from carrying over.
  for (const auto& c : cases) {
    Session session;
    session.key(uint8_t(c.key));
    ASSERT_EQ(on_machine(session, detect_and_select), 0) << c.key;
    EXPECT_EQ(state.mode, c.mode) << c.key;
    EXPECT_EQ(session.bells(), 0) << c.key;
  }
}

TEST(SelectMode, OtherKeysBeepAndAreReadAgain) {
  Session session;
  session.type("fz1");
  session.key(pc::key_enter);
  session.key(0);
  session.type("d");
  ASSERT_EQ(on_machine(session, detect_and_select), 0);
  // Five keys are refused (f, z, 1, Enter and the zero key), each with two bells. The single pause
  // below shows that a wrong key costs no delay.
  EXPECT_EQ(session.bells(), 2 * 5);
  EXPECT_EQ(state.mode, 0x105);
  EXPECT_EQ(session.pauses(), std::vector<int>{1000});
}

TEST(SelectMode, EscapeQuitsWithTheFarewell) {
  Session session;
  session.key(pc::key_escape);
  EXPECT_EQ(on_machine(session, detect_and_select), 0);
  EXPECT_EQ(trimmed(session.text_row(3)), "Thank you for using this program.");
  EXPECT_EQ(session.text_row(1), std::string(80, ' '));
  EXPECT_EQ(session.attribute_at(40, 12), 0x07);
  EXPECT_EQ(session.machine().cursor_shape, pc::cursor_normal);
  EXPECT_EQ(session.machine().text_color, 7);
  EXPECT_EQ(session.machine().text_background, 0);
}

TEST(SelectMode, AModeMissingFromTheListIsRefusedAndTheMenuShownAgain) {
  // The list is empty, yet mode 13H is still accepted at the end: it does not depend on the VESA
  // list.
  Watcher session(adapter({end_of_modes}));
  session.type("b");
  session.type("e");
  session.type("a");
  ASSERT_EQ(on_machine(session, detect_and_select), 0);
  EXPECT_EQ(session.shown, (std::vector<std::string>{"", "Mode 101H is not supported :-(", "",
                                                     "Mode 107H is not supported :-(", ""}));
  // Each choice is echoed for 1000 ms before it is judged, and each refusal stays for 2000 ms; the
  // last 1000 belongs to the accepted a.
  EXPECT_EQ(session.pauses(), (std::vector<int>{1000, 2000, 1000, 2000, 1000}));
  EXPECT_EQ(state.mode, 0x13);
  // The menu drawn again has its message area blank once more.
  Screen want = menu_screen();
  want[10][19] = Cell{'a', blinking(attribute(14, 1))};
  expect_screen(shown(session), want);
}

TEST(SelectMode, EachModeNeedsItsVideoMemory) {
  struct MemoryCase {
    uint16_t blocks;
    char key;
    bool refused;
  };
  // The pairs sit on both sides of each limit: 8 blocks for 101H and 103H, 12 for 105H, 20 for
  // 107H. Mode 13H passes even with none.
  const MemoryCase cases[] = {
      // clang-format off
      {7, 'b', true},   {8, 'b', false},  {7, 'c', true},   {8, 'c', false},
      {8, 'd', true},   {11, 'd', true},  {12, 'd', false}, {12, 'e', true},
      {19, 'e', true},  {20, 'e', false}, {0, 'a', false},
      // clang-format on
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks << " blocks, key " << c.key);
    Watcher session(adapter({0x101, 0x103, 0x105, 0x107, end_of_modes}, c.blocks));
    session.key(uint8_t(c.key));
    // A spare a follows every choice. After a refusal the menu consumes it and ends in mode 13H;
    // after an acceptance it stays queued, so keys_left() tells the two paths apart.
    session.key('a');
    ASSERT_EQ(on_machine(session, detect_and_select), 0);
    const int modes[] = {0x13, 0x101, 0x103, 0x105, 0x107};
    // The letter is the index: d gives 3, hence 0x105, which %X prints as 105 in the message.
    const int mode = modes[c.key - 'a'];
    if (c.refused) {
      char message[64];
      std::snprintf(message, sizeof message, "Not enough video memory for mode %XH", mode);
      EXPECT_EQ(session.shown, (std::vector<std::string>{"", message, ""}));
      EXPECT_EQ(state.mode, 0x13);
      EXPECT_EQ(session.keys_left(), 0u);
    } else {
      EXPECT_EQ(session.shown, std::vector<std::string>{""});
      EXPECT_EQ(state.mode, mode);
      EXPECT_EQ(session.keys_left(), 1u);
    }
  }
}

TEST(SelectMode, AModeBothMissingAndTooLargeShowsBothMessagesInTurn) {
  // Mode 107H is absent from the list and needs 20 blocks where there are 8, so both checks fail;
  // c is listed and fits in exactly 8.
  Watcher session(adapter({0x101, 0x103, end_of_modes}, 8));
  session.type("ec");
  ASSERT_EQ(on_machine(session, detect_and_select), 0);
  EXPECT_EQ(session.shown, (std::vector<std::string>{"", "Mode 107H is not supported :-(",
                                                     "Not enough video memory for mode 107H", ""}));
  EXPECT_EQ(session.pauses(), (std::vector<int>{1000, 2000, 2000, 1000}));
  EXPECT_EQ(state.mode, 0x103);
}

// ---- Without a VESA BIOS ---------------------------------------------------------

AdapterConfig plain_vga() {
  AdapterConfig config;
  config.vesa = false;
  return config;
}

TEST(SelectMode, WithoutVesaTheNoticeComesOnceAndTheModeIs13h) {
  Session session(plain_vga());
  session.key('x');
  // Stays -1 if the run ends before the second call returns, so the check after the run fails
  // instead of passing unnoticed.
  int second_call = -1;
  ASSERT_EQ(on_machine(session,
                       [&] {
                         detect_and_select();
                         EXPECT_EQ(trimmed(session.text_row(2)),
                                   "No VESA BIOS detected - Using mode 13H (320 x 200 x 256)");
                         EXPECT_EQ(trimmed(session.text_row(3)),
                                   "Press any key to continue; press Esc to quit.");
                         // Cleared so that 13H afterwards can only come from the second call, not
                         // be left over from the first.
                         state.mode = 0;
                         selectmode();  // no key left: a second notice would end the run
                         second_call = state.mode;
                       }),
            0);
  EXPECT_EQ(second_call, 0x13);
  EXPECT_EQ(state.vesaflag, 0);
  EXPECT_EQ(state.selectcounter, 1);
  EXPECT_EQ(session.text_row(2), std::string(80, ' '));
  EXPECT_EQ(session.bells(), 0);
}

TEST(SelectMode, EscapeAtTheNoticeQuitsBelowItWithoutClearing) {
  Session session(plain_vga());
  session.key(pc::key_escape);
  // Status 0 would also result from a normal return, so the failure inside the body is what proves
  // that Esc ended the run.
  EXPECT_EQ(on_machine(session,
                       [] {
                         detect_and_select();
                         ADD_FAILURE() << "returned after ESC";
                       }),
            0);
  EXPECT_EQ(trimmed(session.text_row(2)),
            "No VESA BIOS detected - Using mode 13H (320 x 200 x 256)");
  EXPECT_EQ(trimmed(session.text_row(3)), "Press any key to continue; press Esc to quit.");
  // The farewell is on row 5, under the notice that is still there, whereas quitting from the menu
  // clears the screen and puts it on row 3.
  EXPECT_EQ(trimmed(session.text_row(5)), "Thank you for using this program.");
}

}  // namespace
