// SPDX-License-Identifier: GPL-3.0-or-later
// The save command: the first free name of the nine, never replacing a file;
// the outcome in the cleared box over the picture; full disks, file-size
// limits and read-only directories reported as failures, with nothing left
// behind.
#include "gif/save.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "as_nobody.h"
#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "files.h"
#include "gif/encoder.h"
#include "platform/headless/session.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using pc::headless::Session;
using Bytes = std::vector<uint8_t>;

std::string name(int n) { return "newton0" + std::to_string(n) + ".gif"; }

bool decodes(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return false;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1;
  DGifCloseFile(gif, &error);
  return ok;
}

// As the main loop leaves the screen before a picture, in `mode`.
void graphics(int mode) {
  state = ProgramState{};
  state.font = pc::bios_fontpointer(6);
  if (initvesa() != 0) state.vesaflag = 1;
  getansiforeground();
  state.mode = static_cast<int16_t>(mode);
  setmode(mode);
  setpalette(&engine::palette[0][0]);
  cls(120);
}

// Noise does not compress: a file of some 300 KB at 640 x 480.
void draw_noise() {
  std::mt19937 random(1);
  for (int j = 0; j < state.yres; ++j)
    for (int i = 0; i < state.xres; ++i) plot(i, j, static_cast<int>(random() % 256));
}

// Saves the screen of `mode` (noise when asked), with one key for the wait.
void save(Session& session, int mode = 0x101, bool noisy = false) {
  session.type(" ");
  session.run([&] {
    graphics(mode);
    if (noisy) draw_noise();
    save2gif();
    return 0;
  });
}

// ---- Text read back off the screen ------------------------------------------------
// The cells of the VESA modes are 8 x 16 from the ROM's tall font; mode 13h's
// standard output writes 8 x 8 glyphs.

struct Grid {
  const uint8_t* font;
  int height;
};

Grid grid() { return state.mode == 0x13 ? Grid{pc::font_8x8, 8} : Grid{pc::font_8x16, 16}; }

// The character in cell (column, row) drawn over colour `back`; '?' when
// none fits.
char cell_character(const Session& session, const Grid& g, int column, int row, int back) {
  uint8_t rows[16] = {};
  for (int r = 0; r < g.height; ++r)
    for (int b = 0; b < 8; ++b)
      if (session.pixel((column - 1) * 8 + b, (row - 1) * g.height + r) != back)
        rows[r] |= uint8_t(0x80 >> b);
  for (int code = 32; code < 127; ++code)
    if (std::equal(rows, rows + g.height, g.font + code * g.height)) return static_cast<char>(code);
  return '?';
}

std::string screen_text(const Session& session, int column, int row, int length, int back = 0) {
  Grid g = grid();
  std::string text;
  for (int k = 0; k < length; ++k)
    text.push_back(cell_character(session, g, column + k, row, back));
  return text;
}

// The colour of the first glyph pixel in the cells, or -1.
int text_color(const Session& session, int column, int row, int length, int back = 0) {
  Grid g = grid();
  for (int y = (row - 1) * g.height; y < row * g.height; ++y)
    for (int x = (column - 1) * 8; x < (column - 1 + length) * 8; ++x)
      if (session.pixel(x, y) != back) return session.pixel(x, y);
  return -1;
}

const std::string blank(32, ' ');

// ---- Names ----------------------------------------------------------------------

struct NameCase {
  std::vector<int> present;
  int expected;  // 0: all taken
};

TEST(GetFile, TakesTheFirstFreeNameOfTheNine) {
  const NameCase cases[] = {
      {{}, 1},
      {{1, 2}, 3},
      {{1, 3}, 2},
      {{2, 3, 4, 5, 6, 7, 8, 9}, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 9},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.expected);
    ScratchDirectory scratch;
    for (int n : c.present) write_file(name(n), "kept " + std::to_string(n));
    Session session;
    save(session);
    EXPECT_EQ(saveflag, 1);
    EXPECT_EQ(std::string(state.gifname), name(c.expected));
    EXPECT_TRUE(decodes(name(c.expected)));
    for (int n : c.present) EXPECT_EQ(read_file(name(n)), "kept " + std::to_string(n));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()),
              static_cast<long>(c.present.size() + 1));
    EXPECT_EQ(screen_text(session, 5, 14, 32), "  Image saved as " + name(c.expected) + ";  ");
    EXPECT_EQ(screen_text(session, 5, 15, 32), "  Limit: 9 newton0X.gif files.  ");
  }
}

TEST(GetFile, NineNamesTakenWritesNothing) {
  ScratchDirectory scratch;
  for (int n = 1; n <= 9; ++n) write_file(name(n), "kept");
  Session session;
  save(session);
  EXPECT_EQ(saveflag, 2);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(read_file(name(n)), "kept");
  EXPECT_FALSE(fs::exists("newton10.gif"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 9);
  EXPECT_EQ(screen_text(session, 5, 14, 32), "  9  newton0X.gif files exist.  ");
  EXPECT_EQ(screen_text(session, 5, 15, 32), "  Rename some and try again.    ");
  // Straight over the picture: the box is not cleared, and no tones, no wait.
  EXPECT_EQ(screen_text(session, 5, 13, 32, 120), blank);
  EXPECT_EQ(session.pixel(4 * 8, 12 * 16), 120);
  EXPECT_EQ(session.pixel(4 * 8, 15 * 16 + 15), 120);
  EXPECT_TRUE(session.tones().empty());
  EXPECT_EQ(session.keys_left(), 1u);
}

TEST(GetFile, AnExistingNameIsNeverReplaced) {
  ScratchDirectory scratch;
  write_file(name(1), "unreadable");
  fs::permissions(name(1), fs::perms::none);
  fs::create_symlink("elsewhere.gif", name(2));  // dangling
  fs::create_directory(name(3));
  Session session;
  save(session);
  EXPECT_EQ(saveflag, 1);
  EXPECT_EQ(std::string(state.gifname), name(4));
  EXPECT_TRUE(decodes(name(4)));
  fs::permissions(name(1), fs::perms::owner_read);
  EXPECT_EQ(read_file(name(1)), "unreadable");
  EXPECT_FALSE(fs::exists("elsewhere.gif"));
  EXPECT_TRUE(fs::is_symlink(name(2)));
  EXPECT_TRUE(fs::is_directory(name(3)));
}

// ---- The outcome on the screen ----------------------------------------------------

// Notes, at the key wait, whether the box is still the picture.
class Waiter : public Session {
 public:
  bool box_drawn_at_wait = true;
  void await_key() override {
    box_drawn_at_wait = pixel(4 * 8, 12 * 16) != 120;
    Session::await_key();
  }
};

TEST(Save2Gif, TonesAndKeyWaitThenTheClearedBoxAndTheMessage) {
  for (int mode : {0x101, 0x13}) {
    SCOPED_TRACE(mode);
    ScratchDirectory scratch;
    Waiter session;
    save(session, mode);
    EXPECT_EQ(saveflag, 1);
    ASSERT_EQ(session.tones().size(), 4u);
    EXPECT_FALSE(session.box_drawn_at_wait);
    EXPECT_EQ(session.keys_left(), 0u);
    EXPECT_EQ(screen_text(session, 5, 13, 32), blank);
    EXPECT_EQ(screen_text(session, 5, 14, 32), "  Image saved as newton01.gif;  ");
    EXPECT_EQ(screen_text(session, 5, 15, 32), "  Limit: 9 newton0X.gif files.  ");
    if (mode == 0x13) continue;  // 13h: the standard output's cells and colour
    EXPECT_EQ(screen_text(session, 5, 16, 32), blank);
    EXPECT_EQ(text_color(session, 5, 14, 32), 67);  // the brightest entry
    for (int y = 12 * 16; y < 16 * 16; ++y) {
      EXPECT_EQ(session.pixel(4 * 8 - 1, y), 120);
      EXPECT_EQ(session.pixel(36 * 8, y), 120);
    }
  }
}

// ---- Failures --------------------------------------------------------------------

// Runs `body` with files limited to `bytes`, the limit's signal ignored so
// that a write past it fails instead of ending the test.
void with_file_limit(rlim_t bytes, const std::function<void()>& body) {
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  auto handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  limited.rlim_cur = bytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  body();
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, handler);
}

TEST(Save2Gif, AWriteFailureAnywhereIsReportedAndLeavesNoFile) {
  uintmax_t whole;
  {
    ScratchDirectory scratch;
    Session session;
    save(session, 0x101, true);
    ASSERT_EQ(saveflag, 1);
    whole = fs::file_size(name(1));
  }
  // In the header, the colour table, the descriptor, the data, the trailer.
  for (uintmax_t limit :
       {uintmax_t{5}, uintmax_t{500}, uintmax_t{785}, uintmax_t{5000}, whole - 1}) {
    SCOPED_TRACE(limit);
    ScratchDirectory scratch;
    Session session;
    with_file_limit(limit, [&] { save(session, 0x101, true); });
    EXPECT_EQ(saveflag, 5);
    EXPECT_FALSE(fs::exists(name(1)));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0);
    EXPECT_EQ(screen_text(session, 5, 14, 32), blank);
    EXPECT_EQ(screen_text(session, 5, 15, 32), "  Couldn't write to save file.  ");
    EXPECT_EQ(session.tones().size(), 4u);
    EXPECT_EQ(session.keys_left(), 0u);
    EXPECT_EQ(savegif, nullptr);
  }
}

TEST(Save2Gif, AReadOnlyDirectoryCannotBeSavedIn) {
  ScratchDirectory scratch;
  make_unwritable(scratch.path());
  const AsNobody outcome = as_nobody([] {
    if (can_create("probe")) return std::string("writable");
    Session session;
    save(session);
    const auto files = std::distance(fs::directory_iterator("."), fs::directory_iterator());
    return "saveflag " + std::to_string(saveflag) + "; files " + std::to_string(files) +
           "; row 14 [" + screen_text(session, 5, 14, 32) + "]; row 15 [" +
           screen_text(session, 5, 15, 32) + "]; tones " + std::to_string(session.tones().size()) +
           "; keys left " + std::to_string(session.keys_left());
  });
  if (!outcome.ran || outcome.account == "writable")
    GTEST_SKIP() << "cannot stage an unwritable directory";
  // Nothing was written: no tones and no key wait.
  EXPECT_EQ(outcome.account,
            "saveflag 3; files 0; row 14 [" + blank +
                "]; row 15 [  Couldn't open a save file.    ]; tones 0; keys left 1");
}

}  // namespace
