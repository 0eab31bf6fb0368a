// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-render's pictures against the program's own: the interactive
// program is run on the headless machine through its menus in each of the
// five modes, and its screen, pixel for pixel, and its saved GIF, byte for
// byte, must be what vortalis-render makes of the same choices.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "cli/gifwriter.h"
#include "cli/image.h"
#include "cli/outputfile.h"
#include "core/state.h"
#include "engine/catalogue.h"
#include "engine/palette.h"
#include "files.h"
#include "flow/program.h"
#include "platform/headless/session.h"
#include "record/numbers.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using pc::headless::Session;
using Bytes = std::vector<uint8_t>;

struct Mode {
  char key;  // in the video mode menu
  int width, height;
};

constexpr Mode modes[] = {
    // clang-format off
    // key  width  height
    {'a',   320,   200},
    {'b',   640,   480},
    {'c',   800,   600},
    {'d',  1024,   768},
    {'e',  1280,  1024},
    // clang-format on
};

struct Choices {
  char formula;
  bool level, inversion;
  // The window as typed into the four fields; empty for the defaults.
  std::vector<std::string> window;
};

std::string describe(const Mode& mode, const Choices& c) {
  std::string text = std::string(1, c.formula) + " at " + std::to_string(mode.width) + "x" +
                     std::to_string(mode.height);
  if (c.level) text += ", level";
  if (c.inversion) text += ", inversion";
  for (const std::string& v : c.window) text += " " + v;
  return text;
}

// The keys that take the program from its start to the picture of `c` in `mode`.
void type_choices(Session& session, const Mode& mode, const Choices& c) {
  session.key(' ');  // ends the intro's cycling
  session.key(uint8_t(mode.key));
  session.key(uint8_t(c.formula));
  session.key(c.level ? 'b' : 'a');
  session.key(c.inversion ? 'b' : 'a');
  for (int k = 0; k < 4; ++k) session.type((c.window.empty() ? "" : c.window[size_t(k)]) + "\r");
  session.key('a');  // accept
}

int run_main(Session& session) {
  char name[] = "vortalis";
  char* argv[] = {name, nullptr};
  return session.run([&] { return run_program(1, argv); });
}

Options options_of(const Mode& mode, const Choices& c, int rotate = 0) {
  std::vector<std::string> words = {"vortalis-render",
                                    "--formula",
                                    std::string(1, c.formula),
                                    "--size",
                                    std::to_string(mode.width) + "x" + std::to_string(mode.height),
                                    "--rotate",
                                    std::to_string(rotate),
                                    "-o",
                                    "x.gif"};
  if (c.level) words.insert(words.end(), {"--scheme", "level"});
  if (c.inversion) words.push_back("--inversion");
  // The program's screens show the group's default window at every size.
  words.push_back("--window");
  if (c.window.empty()) {
    const engine::Window home =
        engine::default_window(engine::default_group(engine::formula(c.formula - 'a' + 1).choice));
    for (double value : {home.xcorner, home.xside, home.ycorner, home.yside})
      words.push_back(number_text(value));
  } else {
    words.insert(words.end(), c.window.begin(), c.window.end());
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  const Result<CommandLine> line = read_command_line(int(argv.size()), argv.data());
  EXPECT_TRUE(line) << line.problem().text;
  return line ? line->options : Options{};
}

Image rendered(const Options& options) {
  Result<Image> image = make_image(options.width, options.height);
  EXPECT_TRUE(image) << image.problem().text;
  if (!image) return Image{};
  Progress quiet;
  render_image(options, *image, quiet);
  return std::move(*image);
}

// ---- Pixels ------------------------------------------------------------------------------

// Fails at each of the first five pixels where `image` differs from
// `theirs`, whose pixels `what` names, and returns how many differ.
int differing_pixels(const Image& image, const std::function<uint8_t(int col, int row)>& theirs,
                     const std::string& what) {
  int wrong = 0;
  for (int row = 0; row < image.height; ++row)
    for (int col = 0; col < image.width; ++col) {
      const uint8_t mine = image.pixels[size_t(row) * size_t(image.width) + size_t(col)];
      if (mine != theirs(col, row) && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << col << ", " << row << "): " << int(mine) << ", " << what
                      << " " << int(theirs(col, row));
    }
  return wrong;
}

TEST(SameAsTheProgram, EveryPixelAsTheProgramDrawsItInEachMode) {
  // clang-format off
  const std::vector<std::pair<Mode, Choices>> cases = {
    {modes[0], {'a', false, false, {}}},
    {modes[0], {'x', true,  true,  {}}},
    {modes[1], {'h', true,  true,  {"-6.4", "12.8", "-4.8", "9.6"}}},
    {modes[1], {'b', false, false, {".1", ".3", "+1.25", ".2"}}},
    {modes[2], {'v', false, true,  {}}},
    {modes[2], {'s', true,  false, {"-9", "20", "7", "12.5"}}},   // limited on entry
    {modes[3], {'o', true,  false, {"-1.5", "2.5", "-1", "2"}}},
    {modes[3], {'e', false, true,  {}}},
    {modes[4], {'g', true,  true,  {}}},
    {modes[4], {'m', false, false, {"-0.123456789", "0.5", "0.25", "0.4"}}},
  };
  // clang-format on
  for (const auto& [mode, choices] : cases) {
    SCOPED_TRACE(describe(mode, choices));
    Session session;
    type_choices(session, mode, choices);
    // The script runs out at the first review key: the picture is on the screen.
    EXPECT_EQ(run_main(session), pc::headless::script_ran_out);
    ASSERT_EQ(session.machine().width, mode.width);
    ASSERT_EQ(session.machine().height, mode.height);

    const Image image = rendered(options_of(mode, choices));
    EXPECT_EQ(
        differing_pixels(
            image, [&](int col, int row) { return session.pixel(col, row); }, "the program's"),
        0);
  }
}

TEST(SameAsTheProgram, ThePixelsDoNotDependOnTheThreads) {
  const Choices choices{'r', true, true, {}};
  Options options = options_of(modes[1], choices);
  const Image all = rendered(options);
  for (int threads : {1, 2, 7}) {
    options.threads = threads;
    SCOPED_TRACE("on " + std::to_string(threads) + " threads");
    const Image some = rendered(options);
    EXPECT_EQ(
        differing_pixels(
            some, [&](int col, int row) { return all.pixels[size_t(row) * 640 + size_t(col)]; },
            "the default threads'"),
        0);
  }
}

// ---- The saved file ------------------------------------------------------------------------

// The program's GIF after cycling for a while, and vortalis-render's GIF of
// the same picture at the rotation the program's DAC was left at.
TEST(SameAsTheProgram, TheGifIsByteForByteTheProgramsSave) {
  const std::vector<std::pair<Mode, Choices>> cases = {
      {modes[0], {'c', true, false, {}}},
      {modes[1], {'u', false, true, {"-2", "4", "-1.5", "3"}}},
  };
  for (const auto& [mode, choices] : cases) {
    for (int steps : {0, 3, 258}) {
      SCOPED_TRACE(describe(mode, choices) + ", " + std::to_string(steps) + " cycling steps");
      ScratchDirectory scratch;
      Session session;
      type_choices(session, mode, choices);
      if (steps > 0) {
        session.key(pc::key_enter);  // cycling: one step each 100 ms
        session.key_after_ms(100 * steps - 50, pc::key_tab);
      } else {
        session.key(pc::key_tab);
      }
      session.key(' ');  // the save's wait for a key; the report's runs out
      run_main(session);
      ASSERT_TRUE(fs::exists("newton01.gif"));

      // The colours saved, as the cycling left them in the DAC, are one of
      // the rotations. (The DAC itself is read after the save's messages,
      // which may change an entry in mode 13h.)
      const Bytes theirs = read_file<Bytes>("newton01.gif");
      ASSERT_GT(theirs.size(), 781u);
      int rotate = -1;
      for (int offset = 0; offset < 255 && rotate < 0; ++offset) {
        uint8_t table[256][3];
        engine::rotated_palette(offset, table);
        bool same = true;
        for (int z = 0; z < 256; ++z)
          for (int k = 0; k < 3; ++k)
            same = same && theirs[size_t(13 + 3 * z + k)] == uint8_t(table[z][k] << 2);
        if (same) rotate = offset;
      }
      ASSERT_EQ(rotate, steps == 0 ? 0 : (steps - 1) % 255);

      const Options options = options_of(mode, choices, rotate);
      const Image image = rendered(options);
      uint8_t colors[256][3];
      engine::rotated_palette(rotate, colors);
      Result<std::unique_ptr<OutputFile>> file = OutputFile::create("mine.gif", false);
      ASSERT_TRUE(file) << file.problem().text;
      Progress quiet;
      ASSERT_TRUE(write_gif(**file, ImageRows(image), colors, quiet));
      const Result<> finished = (*file)->finish();
      ASSERT_TRUE(finished) << finished.problem().text;
      const Bytes mine = read_file<Bytes>("mine.gif");
      EXPECT_EQ(mine.size(), theirs.size());
      EXPECT_TRUE(mine == theirs);
    }
  }
}

}  // namespace
