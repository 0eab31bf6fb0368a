// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program when saving goes wrong: a directory that cannot be
// written, a file-size limit reached in the middle of the picture, all nine
// names taken, names that exist but cannot be read. Each run is typed as a
// user types it, from the intro to ESC in the next mode menu; what the user
// sees is read off the picture at each key wait, and what is left is read
// off the directory. The program always goes on to the report and the next
// pass, ends with status 0, and never leaves a file cut short or replaces
// one it did not write.
//
// The save command's own behaviour (every failure code, every name) is
// tested in save_test.cpp; here it is the program around it.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "as_nobody.h"
#include "files.h"
#include "flow/program.h"
#include "platform/headless/session.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using pc::headless::Session;

std::string name(int n) { return "newton0" + std::to_string(n) + ".gif"; }

std::set<std::string> directory() {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator("."))
    names.insert(entry.path().filename());
  return names;
}

// A whole 640 x 480 picture.
bool decodes(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return false;
  const bool ok =
      DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SWidth == 640 && gif->SHeight == 480;
  DGifCloseFile(gif, &error);
  return ok;
}

// ---- The screen at each key wait ---------------------------------------------------
// In mode 101h the lines over the picture are glyphs of the ROM's 8 x 16 font
// on black: each cell reads as the glyph whose set pixels are exactly its
// pixels that are not colour 0.

char cell(const Session& session, int column, int row) {
  uint8_t rows[16] = {};
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b)
      if (session.pixel((column - 1) * 8 + b, (row - 1) * 16 + r) != 0)
        rows[r] |= uint8_t(0x80 >> b);
  for (int code = 32; code < 127; ++code)
    if (std::equal(rows, rows + 16, pc::font_8x16 + code * 16)) return static_cast<char>(code);
  return '?';
}

std::string line(const Session& session, int row) {
  std::string text;
  for (int column = 5; column < 5 + 32; ++column) text.push_back(cell(session, column, row));
  return text;
}

const std::string blank(32, ' ');
const std::string saved1 = "  Image saved as newton01.gif;  |  Limit: 9 newton0X.gif files.  ";
const std::string saved2 = "  Image saved as newton02.gif;  |  Limit: 9 newton0X.gif files.  ";
const std::string open_failed = blank + "|  Couldn't open a save file.    ";
const std::string write_failed = blank + "|  Couldn't write to save file.  ";
const std::string all_taken = "  9  newton0X.gif files exist.  |  Rename some and try again.    ";
const std::string picture = "picture";  // rows 14 and 15 hold none of the messages

// Notes rows 14 and 15 of the save's box at every key wait on the graphics
// screen (the review key, the save's own wait, the report's), and runs
// `at_wait` there.
class Watcher : public Session {
 public:
  std::vector<std::string> waits;
  std::function<void(int wait)> at_wait;
  void await_key() override {
    if (machine().width == 640) {
      std::string seen = line(*this, 14) + "|" + line(*this, 15);
      for (const std::string& message : {saved1, saved2, open_failed, write_failed, all_taken})
        if (seen == message) waits.push_back(message);
      if (waits.size() < ++graphics_waits) waits.push_back(picture);
      if (at_wait) at_wait(static_cast<int>(waits.size()));
    }
    Session::await_key();
  }

 private:
  size_t graphics_waits = 0;
};

// One pass as a user types it: past the intro, mode b (640 x 480), formula
// a with the standard colours and no inversion, the four defaults, accept;
// TAB once the picture is done. The save's own key wait takes a key only
// when a file was being written.
void saving_pass(Session& session, bool save_waits) {
  session.type("baaa\r\r\r\ra");
  session.key(pc::key_tab);
  if (save_waits) session.key('x');
  session.key('x');  // the report
}

// The program on `session`, its pictures on `render_threads` threads.
int run(Session& session, int render_threads = 0) {
  char program[] = "vortalis";
  char* argv[] = {program, nullptr};
  Doorway doorway;
  doorway.render_threads = render_threads;
  return session.run([&] { return run_program(1, argv, doorway); });
}

std::string account(int status, const Watcher& session) {
  std::string text = "status " + std::to_string(status) + "; keys left " +
                     std::to_string(session.keys_left()) + "; waits";
  for (const std::string& wait : session.waits) text += " [" + wait + "]";
  text += "; files";
  for (const std::string& file : directory()) text += " " + file;
  return text;
}

// ---- Faults --------------------------------------------------------------------------

TEST(SaveFaults, AReadOnlyDirectoryIsReportedOnThePictureAndTheRunGoesOn) {
  ScratchDirectory scratch;
  make_unwritable(scratch.path());
  const AsNobody outcome = as_nobody([] {
    if (can_create("probe")) return std::string("writable");
    Watcher session;
    session.key(' ');
    saving_pass(session, false);
    session.key(pc::key_escape);
    const int status = run(session, nobody_threads);
    return account(status, session);
  });
  if (!outcome.ran || outcome.account == "writable")
    GTEST_SKIP() << "cannot stage an unwritable directory: "
                 << (outcome.ran ? "its user can still write into it" : outcome.account);
  // No file, so no tones and no wait of the save's own: the report's wait
  // shows the message in the cleared box.
  EXPECT_EQ(outcome.account, "status 0; keys left 0; waits [picture] [" + open_failed + "]; files");
}

TEST(SaveFaults, AFileSizeLimitLeavesNoFileCutShortAndTheNextSaveSucceeds) {
  ScratchDirectory scratch;
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  auto handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  limited.rlim_cur = 4000;  // past the colour table, inside the image data
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  Watcher session;
  std::set<std::string> left_at_report;
  session.at_wait = [&](int wait) {
    if (wait != 3) return;
    // The report of the failed save: nothing is left; the limit goes.
    left_at_report = directory();
    setrlimit(RLIMIT_FSIZE, &previous);
  };
  session.key(' ');
  saving_pass(session, true);
  saving_pass(session, true);
  session.key(pc::key_escape);
  const int status = run(session);
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, handler);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(session.keys_left(), 0u);
  // The review key, the failed save's own wait (the picture with its rows
  // marked), the report with the message; then the second pass saves.
  EXPECT_EQ(session.waits,
            (std::vector<std::string>{picture, picture, write_failed, picture, picture, saved1}));
  EXPECT_TRUE(left_at_report.empty());
  EXPECT_EQ(directory(), std::set<std::string>{name(1)});
  EXPECT_TRUE(decodes(name(1)));
}

TEST(SaveFaults, AllNineNamesTakenTouchesNoFileAndAsksForNoExtraKey) {
  ScratchDirectory scratch;
  std::set<std::string> present;
  for (int n = 1; n <= 9; ++n) {
    // Files, empty or not, and a directory: each name is taken.
    if (n == 5)
      fs::create_directory(name(n));
    else
      write_file(name(n), n == 3 ? "" : "picture " + std::to_string(n));
    present.insert(name(n));
  }
  Watcher session;
  session.key(' ');
  saving_pass(session, false);
  session.type("baaa\r\r\r\ra");  // the next pass: the menus come as usual
  session.key('x');               // no save this time
  session.key('x');
  session.key(pc::key_escape);
  EXPECT_EQ(run(session), 0);
  EXPECT_EQ(session.keys_left(), 0u);
  EXPECT_EQ(session.waits, (std::vector<std::string>{picture, all_taken, picture, picture}));
  EXPECT_EQ(directory(), present);
  for (int n = 1; n <= 9; ++n) {
    if (n == 5) continue;
    EXPECT_EQ(read_file(name(n)), n == 3 ? "" : "picture " + std::to_string(n));
  }
  EXPECT_TRUE(fs::is_directory(name(5)));
}

// A name that exists but cannot be opened for reading is still taken: it is
// never created anew over what is there.
TEST(SaveFaults, ANameThatExistsButCannotBeReadIsSkippedNeverReplaced) {
  {
    // A directory of that name: neither readable as a file nor creatable,
    // whoever runs the program.
    ScratchDirectory scratch;
    fs::create_directory(name(1));
    write_file(name(1) + "/inside", "kept");
    Watcher session;
    session.key(' ');
    saving_pass(session, true);
    session.key(pc::key_escape);
    EXPECT_EQ(run(session), 0);
    EXPECT_EQ(session.waits, (std::vector<std::string>{picture, picture, saved2}));
    EXPECT_EQ(read_file(name(1) + "/inside"), "kept");
    EXPECT_TRUE(decodes(name(2)));
  }
  {
    // A file its user may not read, in a directory the user may write.
    ScratchDirectory scratch;
    fs::permissions(scratch.path(), fs::perms::all);
    write_file(name(1), "not yours");
    fs::permissions(name(1), fs::perms::none);
    const AsNobody outcome = as_nobody([] {
      if (std::FILE* readable = std::fopen(name(1).c_str(), "rb")) {
        std::fclose(readable);
        return std::string("readable");
      }
      Watcher session;
      session.key(' ');
      saving_pass(session, true);
      session.key(pc::key_escape);
      const int status = run(session, nobody_threads);
      return account(status, session);
    });
    if (!outcome.ran || outcome.account == "readable")
      GTEST_SKIP() << "cannot stage an unreadable file: "
                   << (outcome.ran ? "its user can still read it" : outcome.account);
    EXPECT_EQ(outcome.account, "status 0; keys left 0; waits [picture] [picture] [" + saved2 +
                                   "]; files " + name(1) + " " + name(2));
    fs::permissions(name(1), fs::perms::owner_read);
    EXPECT_EQ(read_file(name(1)), "not yours");
    EXPECT_TRUE(decodes(name(2)));
  }
}

}  // namespace
