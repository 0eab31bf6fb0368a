// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as a user drives it: start-up, a pass of the main loop,
// the accept prompt, the review keys and every way out.
#include "flow/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "engine/catalogue.h"
#include "platform/headless/session.h"
#include "scratch.h"

namespace {

using pc::headless::Session;

int run_main(Session& session, std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), "vortalis");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return session.run([&] { return run_program(static_cast<int>(arguments.size()), argv.data()); });
}

// Rows of the text screen from `first` on, right-trimmed.
std::vector<std::string> rows(const Session& session, int first, int last) {
  std::vector<std::string> out;
  for (int row = first; row <= last; ++row) {
    std::string text = session.text_row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(text);
  }
  return out;
}

const std::vector<std::string> farewell = {
    "Thank you for using this program.",
    "Certain video chips may require an alternate pixel-reading function in",
    "   order to produce accurate GIF files. If you find that your GIF files",
    "   are corrupted, you can try entering a \"g\" switch at the command",
    "   line,     i.e.     \"vortalis g\"",
};

const std::vector<std::string> farewell_altgetpixel = {
    "Thank you for using this program.",
    "Alternate pixel-reading function was selected; hope it worked. If not,",
    "   fire up your favorite screen-grabber :-)",
    "",
    "",
};

// Through the intro (a key ends its cycling) to the video mode menu.
void past_intro(Session& session) { session.key(' '); }

// Mode a, formula a, standard colours, no inversion, the four defaults.
void to_the_fields(Session& session, const char* menus = "aaaa") {
  past_intro(session);
  session.type(menus);
  session.type("\r\r\r\r");
}

class Program : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
};

TEST_F(Program, QuitAtTheAcceptPromptLeavesTheFarewellInLightGreyOnBlack) {
  Session session;
  to_the_fields(session);
  session.key('c');
  EXPECT_EQ(run_main(session), 0);
  EXPECT_EQ(rows(session, 3, 7), farewell);
  EXPECT_EQ(session.attribute_at(1, 3), 0x07);
  EXPECT_EQ(session.machine().cursor_shape, pc::cursor_normal);
  EXPECT_EQ(session.keys_left(), 0u);
}

TEST_F(Program, TheFirstArgumentChoosesTheBiosPixelReader) {
  struct Case {
    std::vector<std::string> arguments;
    bool altgetpixel;
  };
  const Case cases[] = {
      // clang-format off
      {{}, false},     {{"x"}, false},        {{"-x"}, false}, {{"g"}, true},
      {{"-G"}, true},  {{"/g"}, true},        {{"gif"}, true}, {{"G"}, true},
      {{"ag"}, true},  {{"x", "g"}, false},   {{""}, false},   {{"xxg"}, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    Session session;
    to_the_fields(session);
    session.key('C');
    EXPECT_EQ(run_main(session, c.arguments), 0);
    EXPECT_EQ(rows(session, 3, 7), c.altgetpixel ? farewell_altgetpixel : farewell)
        << "first argument: " << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
}

TEST_F(Program, TheAcceptPromptFoldsCapitalsAndBeepsAtEverythingElse) {
  Session session;
  to_the_fields(session);
  session.type("d\r");
  session.key(pc::key_escape);
  session.function_key(pc::scan::f1);
  session.key('C');
  EXPECT_EQ(run_main(session), 0);
  // d, ENTER, ESC, and the two codes of F1: five refused keys, two bells each.
  EXPECT_EQ(session.bells(), 10);
  EXPECT_EQ(rows(session, 3, 3)[0], farewell[0]);
}

TEST_F(Program, StartOverWipesTheEntriesAndAsksAgainWithTheGroupDefaults) {
  Session session;
  past_intro(session);
  session.type("avaa");  // mode a, formula v, standard colours, no inversion
  session.type("1\r2\r3\r4\r");
  session.key('B');
  // The first field asks again and waits: the script runs out there.
  EXPECT_EQ(run_main(session), pc::headless::script_ran_out);
  EXPECT_EQ(session.text_at(17, 7, 27), "xcorner ==> -0.8 [default] ");
  for (int row = 8; row <= 11; ++row) EXPECT_EQ(session.text_at(17, row, 50), std::string(50, ' '));
}

TEST_F(Program, EveryWayOutEndsWithStatusZero) {
  struct Case {
    const char* where;
    std::vector<uint8_t> keys;
    bool farewell;
  };
  const Case cases[] = {
      {"mode menu", {pc::key_escape}, true},
      {"formula prompt", {'a', pc::key_escape}, true},
      {"colour prompt", {'a', 'a', pc::key_escape}, true},
      {"inversion prompt", {'a', 'a', 'a', pc::key_escape}, true},
      {"first field", {'a', 'a', 'a', 'a', pc::key_escape}, false},
      {"last field",
       {'a', 'a', 'a', 'a', pc::key_enter, pc::key_enter, pc::key_enter, '1', pc::key_backspace,
        pc::key_escape},
       false},
      {"accept prompt",
       {'a', 'a', 'a', 'a', pc::key_enter, pc::key_enter, pc::key_enter, pc::key_enter, 'c'},
       true},
  };
  for (const Case& c : cases) {
    Session session;
    past_intro(session);
    for (uint8_t key : c.keys) session.key(key);
    EXPECT_EQ(run_main(session), 0) << c.where;
    EXPECT_EQ(session.keys_left(), 0u) << c.where;
    EXPECT_EQ(rows(session, 3, 3)[0], c.farewell ? farewell[0] : "") << c.where;
    EXPECT_EQ(session.machine().text_color, 7) << c.where;
    EXPECT_EQ(session.machine().text_background, 0) << c.where;
    EXPECT_EQ(session.machine().cursor_shape, pc::cursor_normal) << c.where;
  }
}

TEST_F(Program, WithoutVesaTheNoticeShowsOnceAndItsEscapeLeavesTheScreenAsItIs) {
  pc::AdapterConfig no_vesa;
  no_vesa.vesa = false;
  {
    Session session(no_vesa);
    past_intro(session);
    session.key(pc::key_escape);
    EXPECT_EQ(run_main(session), 0);
    EXPECT_EQ(rows(session, 2, 3),
              (std::vector<std::string>{"No VESA BIOS detected - Using mode 13H (320 x 200 x 256)",
                                        "Press any key to continue; press Esc to quit."}));
    EXPECT_EQ(rows(session, 5, 5)[0], farewell[0]);
  }
  {
    // The second pass goes straight to the type menu.
    Session session(no_vesa);
    past_intro(session);
    session.key(' ');
    session.type("aaa\r\r\r\ra");
    session.key('x');             // ends the picture's review
    session.key('x');             // ends the report
    session.key(pc::key_escape);  // in the type menu of the second pass
    EXPECT_EQ(run_main(session), 0);
    EXPECT_EQ(session.keys_left(), 0u);
    EXPECT_EQ(rows(session, 3, 3)[0], farewell[0]);
  }
}

TEST_F(Program, AKeyThatStopsThePictureIsTheFirstReviewKey) {
  Session session;
  to_the_fields(session);
  session.key('a');
  session.key_at_test(1, pc::key_tab);  // typed while the first column is drawn: saves
  session.key('x');                     // after the save's own key wait
  session.key('x');                     // the report
  session.key(pc::key_escape);
  EXPECT_EQ(run_main(session), 0);
  EXPECT_TRUE(std::filesystem::exists("newton01.gif"));
  EXPECT_EQ(session.keys_left(), 0u);
}

TEST_F(Program, EnterCyclesUntilTheNextKeyAndTabAfterItSaves) {
  Session session;
  to_the_fields(session);
  session.key('a');
  session.key(pc::key_enter);              // after the picture: cycling
  session.key_after_ms(500, pc::key_tab);  // five steps on
  session.key('x');                        // the save's key wait
  session.key('x');                        // the report
  session.key(pc::key_escape);
  EXPECT_EQ(run_main(session), 0);
  EXPECT_TRUE(std::filesystem::exists("newton01.gif"));
  EXPECT_EQ(session.keys_left(), 0u);
}

TEST_F(Program, AFunctionKeyAtTheReviewStepShowsTheReportAndSatisfiesItsWait) {
  Session session;
  to_the_fields(session);
  session.key('a');
  session.function_key(pc::scan::f5);  // 0 goes to the review, 3Fh to the report
  session.key(pc::key_escape);         // the next pass's mode menu
  EXPECT_EQ(run_main(session), 0);
  EXPECT_EQ(session.keys_left(), 0u);
  EXPECT_FALSE(std::filesystem::exists("newton01.gif"));
  EXPECT_EQ(rows(session, 3, 3)[0], farewell[0]);
}

TEST(WindowLimits, OnlyTheMagnitudeIsTestedAndTheReplacementIgnoresTheSign) {
  struct Case {
    engine::Limit limit;
    double entered, kept;
  };
  constexpr engine::Limit xcorner = engine::xcorner_limit, xside = engine::xside_limit,
                          ycorner = engine::ycorner_limit, yside = engine::yside_limit;
  const Case cases[] = {
      // clang-format off
      {xcorner, 8.0, 8.0},    {xcorner, 8.5, -8.0},   {xcorner, -8.5, -8.0},
      {xside, -20.0, 16.0},   {xside, -3.0, -3.0},    {xside, 0.0, 0.0},
      {xside, 16.0, 16.0},    {ycorner, 7.0, -6.0},   {ycorner, -6.0, -6.0},
      {yside, 12.0, 12.0},    {yside, 12.01, 12.0},   {yside, -12.5, 12.0},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(engine::limited(c.limit, c.entered), c.kept) << c.entered;
}

TEST(Catalogue, LettersNumbersGroupsAndDefaultWindows) {
  for (int choice = 1; choice <= engine::formula_count; ++choice) {
    const engine::Formula& f = engine::formula(choice);
    EXPECT_EQ(f.choice, choice);
    EXPECT_EQ(f.letter, 'a' + choice - 1);
    // The groups follow the families: standard, both variations, bonus.
    const int group = f.family == engine::Family::standard ? 1
                      : f.family == engine::Family::bonus  ? 3
                                                           : 2;
    EXPECT_EQ(engine::default_group(choice), group) << f.letter;
  }
  EXPECT_EQ(engine::default_group(7), 1);
  EXPECT_EQ(engine::default_group(8), 2);
  EXPECT_EQ(engine::default_group(21), 2);
  EXPECT_EQ(engine::default_group(22), 3);
  const engine::Window bonus = engine::default_window(3);
  EXPECT_EQ(bonus.xcorner, -0.8);
  EXPECT_EQ(bonus.xside, 1.6);
  EXPECT_EQ(bonus.ycorner, -0.6);
  EXPECT_EQ(bonus.yside, 1.2);
}

}  // namespace
