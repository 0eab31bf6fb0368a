// SPDX-License-Identifier: GPL-3.0-or-later
// Video set-up: the VESA BIOS and its bank geometry, the kept mode list, and
// mode switching.
#include "display/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "engine/catalogue.h"
#include "platform/headless/session.h"

namespace {

using pc::AdapterConfig;
using pc::headless::Session;

// Runs initvesa() and setmode() on headless adapters of different make and then reads what they
// left in the global program state. on_machine() resets that state before each run and leaves the
// results in it, so the checks can follow after the run has ended. Values that are not part of the
// state, such as a return value or the mode being shown, leave the body through captured
// variables.
constexpr uint16_t end_of_modes = 0xFFFF;

// Runs `body` from a fresh program state; returns the exit status, 0 when
// the body returns.
int on_machine(Session& session, const std::function<void()>& body) {
  state = ProgramState{};
  return session.run([&] {
    body();
    return 0;
  });
}

// The caller ends the list with end_of_modes itself, which lets a test put numbers behind the
// terminator.
AdapterConfig adapter(std::vector<uint16_t> modes, uint16_t blocks = 32) {
  AdapterConfig config;
  config.modes = std::move(modes);
  config.memory_blocks = blocks;
  return config;
}

std::vector<uint16_t> modetable() {
  std::vector<uint16_t> kept;
  for (uint16_t number : state.modetable) {
    // The terminator is copied too, so expected lists have to end with it; a table without one is
    // copied whole.
    kept.push_back(number);
    if (number == end_of_modes) break;
  }
  return kept;
}

// ---- Bank geometry ---------------------------------------------------------------

struct GeometryCase {
  uint16_t window_kb, granularity_kb;
  int found;
  // The two shifts are powers of two: a bank has 2^locationshift bytes and spans 2^bankshift
  // granules. A 64 KB window with 4 KB granularity gives 16, as 2^16 = 65536, and 4, as 64 / 4 =
  // 16 = 2^4. A 48 KB window with 16 KB granularity is cut to a 32 KB bank, hence 15 and 1.
  int locationshift, bankshift;
  int32_t banksize;
};

TEST(InitVesa, BankGeometryFollowsTheWindowOfMode101h) {
  const GeometryCase cases[] = {
      // window gran found loc bank banksize
      {64, 64, 1, 16, 0, 65536},
      // clang-format off
      {64, 4,  1, 16, 4, 65536},
      {64, 1,  1, 16, 6, 65536},
      {4,  4,  1, 12, 0, 4096},
      {16, 4,  1, 14, 2, 16384},
      {16, 16, 1, 14, 0, 16384},
      // Less usual windows are cut into the largest whole power-of-two bank.
      {32, 8,  1, 15, 2, 32768},
      {48, 16, 1, 15, 1, 32768},
      {128, 64, 1, 16, 0, 65536},
      // No way to cut banks: run as a plain VGA.
      {64, 0,  0, 0, 0, 0},
      {64, 3,  0, 0, 0, 0},
      {0,  4,  0, 0, 0, 0},
      {4,  16, 0, 0, 0, 0},
      // clang-format on
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "window " << c.window_kb << " KB, granularity " << c.granularity_kb << " KB");
    AdapterConfig config;
    config.window_size_kb = c.window_kb;
    config.window_granularity_kb = c.granularity_kb;
    Session session(config);
    // Neither answer of initvesa(), so a body that did not get that far cannot pass for "not
    // found".
    int found = -1;
    on_machine(session, [&] { found = initvesa(); });
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(state.locationshift, c.locationshift);
    EXPECT_EQ(state.bankshift, c.bankshift);
    EXPECT_EQ(state.banksize, c.banksize);
    EXPECT_EQ(state.winfuncptr != nullptr, c.found == 1);
    // A BIOS whose window cannot be used leaves an empty but terminated list, so a reader of the
    // table stops at once.
    if (c.found == 0) {
      EXPECT_EQ(state.memoryblocks, 0);
      EXPECT_EQ(modetable(), std::vector<uint16_t>{end_of_modes});
    }
  }
}

TEST(InitVesa, WithoutVesaBiosNothingIsSet) {
  AdapterConfig config;
  config.vesa = false;
  Session session(config);
  int found = -1;
  on_machine(session, [&] { found = initvesa(); });
  EXPECT_EQ(found, 0);
  EXPECT_EQ(state.memoryblocks, 0);
  // Here the table is as the fresh state has it, with 0 and not the terminator in front, which is
  // why modetable() is not used.
  EXPECT_EQ(state.modetable[0], 0);
  EXPECT_EQ(state.winfuncptr, nullptr);
  EXPECT_EQ(state.banksize, 0);
}

TEST(InitVesa, MemoryComesFromTheControllerInformation) {
  // 12 differs from the 32 blocks that adapter() gives by default.
  Session session(adapter({0x101, end_of_modes}, 12));
  on_machine(session, [] { initvesa(); });
  EXPECT_EQ(state.memoryblocks, 12);
}

// ---- The kept mode list ----------------------------------------------------------

TEST(InitVesa, KeepsTheModesAbove99hAndBelow10Ah) {
  struct ListCase {
    std::vector<uint16_t> listed;
    std::vector<uint16_t> kept;
  };
  // Both limits are exclusive: 99h and 10Ah are dropped, 9Ah and 109h stay. The adapter's order is
  // kept, even when it is descending, and nothing behind the terminator is read.
  const ListCase cases[] = {
      {{0x13, 0x99, 0x9A, 0x101, 0x109, 0x10A, 0x110, 0x8101, end_of_modes},
       {0x9A, 0x101, 0x109, end_of_modes}},
      {{0x107, 0x105, 0x103, 0x101, end_of_modes}, {0x107, 0x105, 0x103, 0x101, end_of_modes}},
      {{end_of_modes, 0x101}, {end_of_modes}},
      // A number listed twice is kept once.
      {{0x101, 0x101, 0x103, end_of_modes}, {0x101, 0x103, end_of_modes}},
  };
  for (const ListCase& c : cases) {
    Session session(adapter(c.listed));
    on_machine(session, [] { initvesa(); });
    EXPECT_EQ(modetable(), c.kept);
  }
}

TEST(InitVesa, ALongListNeverOverrunsTheTableNorCrowdsOutTheMenuModes) {
  std::vector<uint16_t> listed;
  for (uint16_t number = 0xA0; number < 0xB4; ++number) listed.push_back(number);  // 20 OEM modes
  for (uint16_t number : {0x101, 0x103, 0x105, 0x107}) listed.push_back(number);
  listed.push_back(end_of_modes);
  Session session(adapter(listed));
  on_machine(session, [] { initvesa(); });
  std::vector<uint16_t> kept = modetable();
  // The 12 entries are the first 7 of the 20 OEM modes, the 4 menu modes and the terminator.
  // Taking modes simply as they come would fill the table before 101h is reached.
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(kept.back(), end_of_modes);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(kept[k], 0xA0 + k);
  for (uint16_t number : {0x101, 0x103, 0x105, 0x107})
    EXPECT_NE(std::find(kept.begin(), kept.end(), number), kept.end()) << std::hex << number;
}

// ---- Mode switching --------------------------------------------------------------

TEST(SetMode, ResolutionAndLineTablePerMode) {
  struct ModeCase {
    int mode;
    int xres, yres;
  };
  const ModeCase cases[] = {
      {0x13, 320, 200},   {0x101, 640, 480},   {0x103, 800, 600},
      {0x105, 1024, 768}, {0x107, 1280, 1024},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode);
    Session session;
    int shown = 0;
    on_machine(session, [&] {
      initvesa();
      // A marker that no mode switch would set, to show whether setmode() touches the field.
      state.activebank = 7;
      setmode(c.mode);
      shown = session.machine().video_mode;
    });
    EXPECT_EQ(shown, c.mode);
    EXPECT_EQ(state.xres, c.xres);
    EXPECT_EQ(state.yres, c.yres);
    // Each entry is the offset of a line's first pixel. In mode 107h the last one is 1023 * 1280 =
    // 1309440, far beyond 16 bits. ASSERT stops at the first wrong line instead of reporting up to
    // 1024 of them.
    for (int i = 0; i < c.yres; ++i) ASSERT_EQ(state.linetable[i], int32_t{i} * c.xres) << i;
    // Only a switch into a VESA mode forgets the bank the window showed.
    EXPECT_EQ(state.activebank, c.mode == 0x13 ? 7 : -1);
  }
}

TEST(SetMode, TextModeKeepsTheGraphicsResolution) {
  Session session;
  int shown = 0;
  on_machine(session, [&] {
    initvesa();
    setmode(0x107);
    // The switch to text must change the mode shown but leave xres, yres and the line table
    // describing the 1280 x 1024 picture.
    setmode(3);
    shown = session.machine().video_mode;
  });
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(state.xres, 1280);
  EXPECT_EQ(state.yres, 1024);
  EXPECT_EQ(state.linetable[1023], 1023 * 1280);
}

}  // namespace
