// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's front door on the desktop, as a user goes through
// it: --from taken out of the command line wherever it stands; a place kept
// from the exploration with Ctrl and a click is a PNG file with its record,
// which vortalis-render --from reads back into the same picture and the
// window program starts at again; and the window starts at a deep place
// from vortalis-render's file, its report shows it, exploring goes on from
// the report, and the place kept there comes back after the program is
// quit.
#include "flow/desktop/door.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "core/state.h"
#include "engine/picture.h"
#include "flow/program.h"
#include "platform/headless/session.h"
#include "record/png/picturefile.h"
#include "scratch.h"
#include "watchdog.h"

namespace {

using pc::headless::Session;

struct Taken {
  std::vector<std::string> arguments;
  std::string from;
  int steps;
  std::vector<std::string> rest;
  std::string error;
};

TEST(DoorOptions, FromAndStepsAreTakenOutWhereverTheyStandAndTheRestGoOnInOrder) {
  const std::string needs = from_needs_file;
  const std::string steps = "--steps needs a number, 16 to 65536";
  // clang-format off
  const Taken cases[] = {
    // arguments                                  from       steps  rest                        error
    {{"g"},                                       "",        256,   {"g"},                      ""},
    {{"--from", "a.png", "g"},                    "a.png",   256,   {"g"},                      ""},
    {{"g", "--from=b.png", "--scaling=whole"},    "b.png",   256,   {"g", "--scaling=whole"},   ""},
    {{"--from", "a.png", "--from", "c.png"},      "c.png",   256,   {},                         ""},
    {{"--from"},                                  "",        256,   {},                         needs},
    {{"--from="},                                 "",        256,   {},                         needs},
    {{"--from", ""},                              "",        256,   {},                         needs},
    {{"--steps", "4096", "g"},                    "",        4096,  {"g"},                      ""},
    {{"g", "--steps=16", "--from", "a.png"},      "a.png",   16,    {"g"},                      ""},
    {{"--steps=65536", "--steps", "300"},         "",        300,   {},                         ""},
    {{"--steps"},                                 "",        256,   {},                         steps},
    {{"--steps", "15"},                           "",        256,   {},                         steps + ", not '15'"},
    {{"--steps=65537"},                           "",        256,   {},                         steps + ", not '65537'"},
    {{"--steps=1\n"},                            "",        256,   {},                         steps + ", not '1\\n'"},
  };
  // clang-format on
  for (const Taken& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "vortalis");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    const DoorOptions taken = take_door_options(int(argv.size()), argv.data());
    SCOPED_TRACE(arguments.size() > 1 ? arguments[1] : "");
    EXPECT_EQ(taken.error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(taken.from, c.from);
    EXPECT_EQ(taken.steps, c.steps);
    std::vector<std::string> rest;
    ASSERT_FALSE(taken.rest.empty());
    EXPECT_EQ(taken.rest.back(), nullptr);
    for (size_t k = 1; k + 1 < taken.rest.size(); ++k) rest.push_back(taken.rest[k]);
    EXPECT_EQ(rest, c.rest);
    EXPECT_STREQ(taken.rest[0], "vortalis");
  }
}

TEST(DesktopDoorway, AFileWithoutARecordIsRefusedInOneLine) {
  ScratchDirectory scratch;
  { std::ofstream("photo.png") << "not a PNG"; }
  DoorOptions options;
  options.from = "photo.png";
  const Result<Doorway> doorway = desktop_doorway(options);
  ASSERT_FALSE(doorway);
  EXPECT_EQ(doorway.problem().text, "'photo.png' is not a PNG file");
  options.from = "";
  const Result<Doorway> plain = desktop_doorway(options);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->start);
  EXPECT_TRUE(bool(plain->keep));
}

// ---- A place kept, and come back to ------------------------------------------------------

// The screen of the session, row after row.
Bytes screen_of(const Session& session) {
  Bytes pixels;
  for (int row = 0; row < session.machine().height; ++row)
    for (int col = 0; col < session.machine().width; ++col)
      pixels.push_back(session.pixel(col, row));
  return pixels;
}

// The program with the front door of `options`, as vortalis runs it.
void run_through_door(Session& session, const DoorOptions& options) {
  const Result<Doorway> doorway = desktop_doorway(options);
  ASSERT_TRUE(doorway) << doorway.problem().text;
  char name[] = "vortalis";
  char* argv[] = {name, nullptr};
  session.run([&] { return run_program(1, argv, *doorway); });
}

DoorOptions from(const std::string& path) {
  DoorOptions options;
  options.from = path;
  return options;
}

// What a session showed when it first waited for the mouse over a picture:
// the picture, and the state's window then.
class FirstPicture : public Session {
 public:
  Bytes shown;
  engine::WideWindow window{};
  std::string title_then;
  void await_input() override {
    if (shown.empty() && machine().width > 0) {
      shown = screen_of(*this);
      window = window_in_force();
      title_then = title();
    }
    Session::await_input();
  }
};

engine::WideWindow window_of(const Recorded& recorded) {
  return engine::read_window(recorded.window);
}

// The record of a PNG without its first line, which names the program.
std::string record_after_maker(const PngFile& png) {
  const std::string record = png_text(png, "Description");
  return record.substr(record.find('\n'));
}

// A place kept with Ctrl and a click, after a box: vortalis-001.png with
// the screen's pixels and colours and the window's record, the next one
// vortalis-002.png; vortalis-render --from makes the same picture of it
// with the same record, and vortalis --from starts at it again.
TEST(KeptPlace, IsReadBackByBothPrograms) {
  Watchdog watchdog{std::chrono::seconds(180), "a kept place read back"};
  ScratchDirectory scratch;
  Bytes kept_screen;
  engine::WideWindow kept_window{};
  {
    Session session;
    session.type(" baaa\r\r\r\ra");  // formula a at 640 x 480
    session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
    session.mouse_move(50, 50);
    session.hold_keys(pc::ctrl_pressed);
    session.mouse_click(pc::mouse_left);
    session.mouse_click(pc::mouse_left);
    session.hold_keys(0);
    session.mouse_move(60, 60);
    run_through_door(session, {});
    kept_screen = screen_of(session);
    kept_window = window_in_force();
    EXPECT_NE(session.title().find("; kept as vortalis-002.png"), std::string::npos)
        << session.title();
  }
  const PngFile kept = read_png("vortalis-001.png");
  ASSERT_TRUE(kept.read);
  EXPECT_TRUE(fs::exists("vortalis-002.png"));
  EXPECT_EQ(kept.width, 640u);
  EXPECT_EQ(kept.height, 480u);
  EXPECT_EQ(kept.pixels, kept_screen);
  EXPECT_EQ(kept.palette, rotated_table(0));
  EXPECT_EQ(png_text(kept, "Software"), "vortalis " VORTALIS_VERSION);
  EXPECT_EQ(png_text(kept, "Description").rfind("vortalis " VORTALIS_VERSION "\n", 0),
            0u);
  const Result<Recorded> recorded = read_recorded("vortalis-001.png");
  ASSERT_TRUE(recorded) << recorded.problem().text;
  // The record holds the window's doubles as their shortest decimals.
  EXPECT_EQ(engine::wide_window(engine::double_window(window_of(*recorded))), kept_window);

  const Outcome remade = run({"--from", "vortalis-001.png", "-o", "again.png"});
  ASSERT_EQ(remade.status, 0) << remade.err;
  const PngFile again = read_png("again.png");
  EXPECT_EQ(again.pixels, kept.pixels);
  EXPECT_EQ(record_after_maker(again), record_after_maker(kept));

  FirstPicture window;
  window.type(" b");  // the mode; the picture comes without the menus
  run_through_door(window, from("vortalis-001.png"));
  EXPECT_EQ(window.shown, kept.pixels);
  EXPECT_EQ(window.window, kept_window) << "held as its doubles";
}

// The window of a place at a side of 1e-40 about a point of a basin
// boundary of formula a, where doubles cannot draw it at 640 x 480.
const char* const deep_place[] = {"0.38397190501464030625464067097505", "1e-40",
                                  "-0.78333333333333321490000000000000", "7.5e-41"};

// Done as a user does it: vortalis-render makes a picture at 1e-40; the
// window starts there from its file, by perturbation, and the title says
// so; the report shows it; a click there goes on exploring it (a notch
// of the wheel); Ctrl and a click keep the place; the program is quit; and
// the place comes back in the window and in vortalis-render, the same
// picture.
TEST(KeptPlace, ADeepPlaceGoneToReportedExploredKeptAndComeBackTo) {
  Watchdog watchdog{std::chrono::seconds(600), "a deep place come back to"};
  ScratchDirectory scratch;
  const Outcome made = run({"--formula", "a", "--size", "640x480", "--window", deep_place[0],
                            deep_place[1], deep_place[2], deep_place[3], "-o", "deep.png"});
  ASSERT_EQ(made.status, 0) << made.err;
  const Result<Recorded> deep = read_recorded("deep.png");
  ASSERT_TRUE(deep) << deep.problem().text;

  FirstPicture session;
  session.type(" b");
  session.key(' ');  // the report
  session.mouse_move(320, 240);
  session.mouse_click(pc::mouse_left);  // back to exploring
  session.mouse_move(321, 240);
  session.mouse_wheel(1);
  session.mouse_move(322, 240);
  session.hold_keys(pc::ctrl_pressed);
  session.mouse_click(pc::mouse_left);
  session.hold_keys(0);
  session.type("  ");  // the report, the text screen
  session.key(27);      // ESC in the mode menu: the farewell
  run_through_door(session, from("deep.png"));
  EXPECT_EQ(session.keys_left(), 0u);
  EXPECT_EQ(session.shown, read_png("deep.png").pixels) << "the first picture is vortalis-render's";
  EXPECT_NE(session.title_then.find(", perturbation at "), std::string::npos) << session.title_then;
  EXPECT_NE(session.title_then.find("\u00d73.2e40"), std::string::npos) << session.title_then;

  const Result<Recorded> kept = read_recorded("vortalis-001.png");
  ASSERT_TRUE(kept) << kept.problem().text;
  EXPECT_LT(window_of(*kept).xside.to_double(), 1e-40) << "the notch was taken";
  const PngFile kept_png = read_png("vortalis-001.png");
  FirstPicture again;
  again.type(" b");
  run_through_door(again, from("vortalis-001.png"));
  EXPECT_EQ(again.shown, kept_png.pixels);
  EXPECT_EQ(again.window, window_of(*kept));
  const Outcome remade = run({"--from", "vortalis-001.png", "-o", "remade.png"});
  ASSERT_EQ(remade.status, 0) << remade.err;
  EXPECT_EQ(read_png("remade.png").pixels, kept_png.pixels);
}

}  // namespace
