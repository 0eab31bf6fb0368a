// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual PC as the program uses it: console, keyboard, DAC, video
// adapter with its VESA answers and windows, and the ROM fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/session.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

using pc::headless::Session;

// Takes what the display thread of the last Machine test reads. Writes to a volatile must be kept,
// so the compiler can't drop the reads that feed it.
volatile int display_sink = 0;

// Wraps a body that returns nothing as a program that ends with status 0. Tests that need a
// program's own status, or a body that never returns, call session.run directly.
int run(Session& session, const std::function<void()>& body) {
  return session.run([&] {
    body();
    return 0;
  });
}

// The seven writes from entry 200 fill 200 with 1, 2, 3 and 201 with 4, 5, 6, then reach only the
// red of 202, whose green and blue stay 0. A component has six bits, so 70 = 64 + 6 is stored as
// 6.
TEST(Dac, PortsWriteAndReadThreeComponentsPerEntryAndAdvance) {
  Session session;
  std::array<uint8_t, 9> read{};
  run(session, [&] {
    pc::outp(pc::dac_write_index_port, 200);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 70}) pc::outp(pc::dac_data_port, v);  // 70 masks to 6
    // Reading has an index port of its own. Setting it to 200 starts the nine reads at the first
    // entry written, although writing has got as far as 202.
    pc::outp(pc::dac_read_index_port, 200);
    for (uint8_t& v : read) v = pc::inp(pc::dac_data_port);
  });
  const pc::Machine& m = session.machine();
  EXPECT_EQ(m.dac[200].red, 1);
  EXPECT_EQ(m.dac[201].blue, 6);
  EXPECT_EQ(m.dac[202].red, 6);
  EXPECT_EQ(m.dac[202].green, 0);
  EXPECT_EQ(read, (std::array<uint8_t, 9>{1, 2, 3, 4, 5, 6, 6, 0, 0}));
}

// Entry 5 gets its red only. Writing the index again drops the unfinished triple, so 11 is the red
// of entry 6; a component count that carried on would put it in a green.
TEST(Dac, IndexRestartsTheComponentCount) {
  Session session;
  run(session, [&] {
    pc::outp(pc::dac_write_index_port, 5);
    pc::outp(pc::dac_data_port, 9);
    pc::outp(pc::dac_write_index_port, 6);
    pc::outp(pc::dac_data_port, 11);
    pc::outp(pc::dac_data_port, 12);
    pc::outp(pc::dac_data_port, 13);
    // The BIOS call takes whole entries, three bytes each, and masks as the port does: 64 + 1 is
    // stored as 1.
    const uint8_t block[] = {63, 64 + 1, 2};
    pc::bios_setdacblock(7, 1, block);
  });
  const pc::Machine& m = session.machine();
  EXPECT_EQ(m.dac[5].red, 9);
  EXPECT_EQ(m.dac[6].red, 11);
  EXPECT_EQ(m.dac[6].blue, 13);
  EXPECT_EQ(m.dac[7].red, 63);
  EXPECT_EQ(m.dac[7].green, 1);
}

// Standard output obeys the control characters: 7 rings the bell, and a line feed also returns to
// column 1, which is why "cd" is found there and not under "ab".
TEST(Console, StandardPrintBellsLineFeedAndScroll) {
  Session session;
  run(session, [&] {
    pc::printf("%c%c", 7, 7);
    pc::gotoxy(5, 3);
    pc::printf("ab\ncd");
    pc::gotoxy(1, 25);
    // The line feed on row 25 has no row below to go to, so the screen moves up one: rows 3, 4 and
    // 25 end as 2, 3 and 24, and the cursor stays on row 25.
    pc::printf("last\n");
  });
  EXPECT_EQ(session.bells(), 2);
  EXPECT_EQ(session.text_at(1, 1, 4), "    ");
  EXPECT_EQ(session.text_at(5, 2, 2), "ab");  // scrolled up one row
  EXPECT_EQ(session.text_at(1, 3, 2), "cd");
  EXPECT_EQ(session.text_at(1, 24, 4), "last");
  EXPECT_EQ(session.machine().cursor_row, 25);
  EXPECT_EQ(session.attribute_at(1, 3), 0x07);
}

// An attribute is the background times 16 plus the foreground, so clearing with 14 on 4 leaves
// 0x4E in each cell. Standard print ignores these colours and writes 0x07.
TEST(Console, ColouredPrintAndClearUseTheCurrentColours) {
  Session session;
  uint16_t probed = 0;
  run(session, [&] {
    pc::textcolor(14);
    pc::textbackground(4);
    pc::clrscr();
    // Two columns are left on the row: x goes to column 79, y to column 80 and z to column 1 of
    // row 3.
    pc::gotoxy(79, 2);
    // 142 is 128 + 14: yellow with the blink bit. Over background 4 the attribute is 0x80 + 0x40 +
    // 0x0E = 0xCE.
    pc::textcolor(142);
    pc::cprintf("%s", "xyz");
    pc::gotoxy(1, 1);
    pc::printf("L");
    // The print moved the cursor on, and the BIOS reads the cell under the cursor, so it has to go
    // back first. The attribute comes in the high byte and the character in the low one.
    pc::gotoxy(1, 1);
    probed = pc::bios_readcharattr(0);
  });
  EXPECT_EQ(session.attribute_at(40, 10), 0x4E);
  EXPECT_EQ(session.text_at(79, 2, 2), "xy");
  EXPECT_EQ(session.text_at(1, 3, 1), "z");  // wrapped past column 80
  EXPECT_EQ(session.attribute_at(80, 2), 0xCE);
  EXPECT_EQ(probed, 0x0700 | 'L');
}

// Cells of 8 x 8 pixels make 40 columns and 25 rows. Column 39, row 25 starts at x = 38 * 8 = 304
// and y = 24 * 8 = 192.
TEST(Console, StandardPrintInMode13hDrawsGlyphsOnTheFortyColumnGrid) {
  Session session;
  run(session, [&] {
    pc::bios_setmode(0x13);
    // A fill other than 0 and 7 tells the three kinds of pixel apart: glyph ink becomes 7, the
    // rest of the cell 0, and pixels outside the cell keep 120.
    pc::fillb(0, 64000, 120);
    pc::gotoxy(39, 25);
    pc::printf("%c", 0xDB);
    pc::gotoxy(2, 1);
    pc::printf("A");
  });
  int ink = 0;
  for (int r = 192; r < 200; ++r)
    for (int c = 304; c < 312; ++c) ink += session.pixel(c, r) == 7;
  EXPECT_EQ(ink, 64);
  EXPECT_EQ(session.pixel(303, 199), 120);
  EXPECT_EQ(session.pixel(312, 199), 120);
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b)
      EXPECT_EQ(session.pixel(8 + b, r), (pc::font_8x8['A' * 8 + r] & (0x80 >> b)) ? 7 : 0);
}

TEST(Keyboard, FunctionKeysComeAsTwoCodes) {
  Session session;
  session.function_key(pc::scan::f1);
  session.type("a");
  std::vector<int> codes;
  // The loop has no return statement, so the lambda must name its type to be taken as a program.
  // The run ends when getch finds the script empty, which gives the status checked below.
  int status = session.run([&]() -> int {
    for (;;) codes.push_back(pc::getch());
  });
  EXPECT_EQ(status, pc::headless::script_ran_out);
  EXPECT_EQ(codes, (std::vector<int>{0, pc::scan::f1, 'a'}));
}

TEST(Keyboard, KbhitLeavesTheKeyQueued) {
  Session session;
  // The key arrives at the second kbhit: the first finds nothing, the second and third both see
  // it, and getch still gets it.
  session.key_at_test(2, 'q');
  std::vector<bool> waiting;
  int code = 0;
  run(session, [&] {
    waiting.push_back(pc::kbhit());
    waiting.push_back(pc::kbhit());
    waiting.push_back(pc::kbhit());
    code = pc::getch();
  });
  EXPECT_EQ(waiting, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(code, 'q');
}

TEST(Keyboard, ExitEndsTheProgramWithItsStatus) {
  Session session;
  bool after = false;
  int status = session.run([&] {
    // The call doesn't come back: the run ends here with status 3, and neither the assignment nor
    // the return of 0 is reached.
    pc::exit(3);
    after = true;
    return 0;
  });
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(after);
}

// The driver keeps its pointer on the screen, as a PC's does: a pointer
// beside the picture or past the window's edge is at the nearest pixel of
// the edge and not over the screen; presses and releases are where it was.
TEST(Mouse, ThePointerStaysOnTheScreenAndSaysWhenItIsOffIt) {
  struct Case {
    int x, y;  // as the front-end sees the pointer, 320 x 200
    pc::MouseStatus driver;
  };
  // The screen runs from 0 to 319 and 0 to 199, so (319, 199) is its last pixel and (320, 200) the
  // first position off it. Each axis is clamped by itself: (-9, 300) becomes (0, 199).
  const Case cases[] = {
      {10, 20, {10, 20, 0, true}},   {319, 199, {319, 199, 0, true}},
      {-5, 20, {0, 20, 0, false}},   {400, 20, {319, 20, 0, false}},
      {10, -30, {10, 0, 0, false}},  {10, 250, {10, 199, 0, false}},
      {-9, 300, {0, 199, 0, false}}, {320, 200, {319, 199, 0, false}},
  };
  Session session;
  run(session, [&] {
    pc::bios_setmode(pc::bios_mode_vga);
    pc::Machine& machine = session.machine();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
      EXPECT_EQ(machine.mouse_moved(c.x, c.y), c.driver.over);
      machine.mouse_button(pc::mouse_left, true);
      machine.mouse_button(pc::mouse_left, false);
      const pc::MouseStatus status = pc::mouse_status();
      // Asking for the clicks also clears their count: one press and one release are made in each
      // round, and each round must find exactly 1.
      const pc::MouseClicks press = pc::mouse_presses(pc::mouse_left);
      const pc::MouseClicks release = pc::mouse_releases(pc::mouse_left);
      EXPECT_EQ(status.x, c.driver.x);
      EXPECT_EQ(status.y, c.driver.y);
      EXPECT_EQ(status.over, c.driver.over);
      for (const pc::MouseClicks& click : {press, release}) {
        EXPECT_EQ(click.count, 1);
        EXPECT_EQ(click.x, c.driver.x);
        EXPECT_EQ(click.y, c.driver.y);
        EXPECT_EQ(click.over, c.driver.over);
      }
    }
  });
}

// A pointer that leaves the window stays where it was, off the screen; a
// mode set under a pointer that stays where it is brings it within the new
// screen, and over a text screen it is over no picture.
TEST(Mouse, APointerAwayOrUnderANewModeKeepsItsPlace) {
  Session session;
  pc::MouseStatus away{}, wide{}, narrow{}, text{};
  run(session, [&] {
    pc::Machine& machine = session.machine();
    pc::vbe_setmode(0x101);  // 640 x 480
    machine.mouse_moved(500, 150);
    machine.mouse_away();
    away = pc::mouse_status();
    // Brings the pointer back over the picture, so that the mode set below starts from a pointer
    // that is on the screen.
    machine.mouse_moved(500, 150);
    wide = pc::mouse_status();
    pc::bios_setmode(pc::bios_mode_vga);
    // 500 is past the 320 columns and is clamped to 319, while 150 fits the 200 rows. The clamped
    // pointer isn't over the picture, since the real one is still outside it.
    narrow = pc::mouse_status();
    pc::bios_setmode(pc::bios_mode_text);
    text = pc::mouse_status();
  });
  EXPECT_EQ(away.x, 500);
  EXPECT_EQ(away.y, 150);
  EXPECT_FALSE(away.over);
  EXPECT_TRUE(wide.over);
  EXPECT_EQ(narrow.x, 319);
  EXPECT_EQ(narrow.y, 150);
  EXPECT_FALSE(narrow.over);
  EXPECT_FALSE(text.over);
}

// The shift keys held with a press, a release or a turn of the wheel come
// with it, however soon they are let go: Ctrl with the wheel, Shift and Alt
// with the press, nothing with the release.
TEST(Mouse, TheShiftKeysHeldComeWithEachPressAndTurn) {
  Session session;
  pc::MouseWheel wheel{};
  pc::MouseClicks press{}, release{};
  // Starts at a value the call can't be confused with, so that the 0 expected at the end must come
  // from the BIOS answer.
  int flags_after = -1;
  run(session, [&] {
    pc::bios_setmode(pc::bios_mode_vga);
    pc::Machine& machine = session.machine();
    machine.mouse_moved(10, 10);
    machine.keys_held(pc::ctrl_pressed);
    machine.mouse_wheel_turned(1);
    machine.keys_held(pc::shift_left | pc::alt_pressed);
    machine.mouse_button(pc::mouse_left, true);
    machine.keys_held(0);
    machine.mouse_button(pc::mouse_left, false);
    // The program asks only after all the keys are up. The flags must therefore have been stored
    // with each event; the current ones, read last, are already 0.
    wheel = pc::mouse_wheel();
    press = pc::mouse_presses(pc::mouse_left);
    release = pc::mouse_releases(pc::mouse_left);
    flags_after = pc::bios_keyboardflags();
  });
  EXPECT_EQ(wheel.steps, 1);
  EXPECT_EQ(wheel.keys, pc::ctrl_pressed);
  EXPECT_EQ(press.keys, pc::shift_left | pc::alt_pressed);
  EXPECT_EQ(release.keys, 0);
  EXPECT_EQ(flags_after, 0);
}

// What the program tells the host's window, and the pointer's shape, as
// the front-ends read them from the machine.
TEST(HostWindow, TitleProgressAndPointerAreTheProgramsToSet) {
  Session session;
  std::string before;
  run(session, [&] {
    before = session.title();
    pc::host_title("formula a, \u00d71, doubles");
    pc::host_progress(150);
    pc::mouse_pointershape(pc::PointerShape::busy);
  });
  EXPECT_EQ(before, "");
  EXPECT_EQ(session.title(), "formula a, \u00d71, doubles");
  EXPECT_EQ(session.progress(), 100) << "a figure is at most 100 %";
  EXPECT_EQ(session.pointer(), pc::PointerShape::busy);
}

// With steps of 4 KB, position 16 puts window A at byte 65536 and position 15 puts B at 61440. The
// byte written through A at 65536 + 5 is then at offset 4096 + 5 in B.
TEST(Adapter, WindowsMoveIndependentlyInGranularitySteps) {
  pc::AdapterConfig config;
  config.window_granularity_kb = 4;
  Session session(config);
  pc::VESAMODE info{};
  uint8_t through_b = 0, before_move = 0;
  run(session, [&] {
    // The function that moves the windows is known only from the mode information, so this call
    // has to come before the first move.
    pc::vbe_modeinfo(0x101, &info);
    pc::vbe_setmode(0x101);
    info.winfuncptr(0, 0, 16);  // A at 64 KB
    pc::pokeb(5, 77);
    // Both windows are at segment 0xA000; writes go through A and reads through B. The 77 just
    // written can't be read back at the same offset until B is moved over it.
    before_move = pc::peekb(5);  // B still at 0
    info.winfuncptr(0, 1, 15);   // B at 60 KB
    through_b = pc::peekb(4096 + 5);
  });
  const pc::Machine& m = session.machine();
  EXPECT_EQ(info.wingran, 4);
  EXPECT_EQ(info.winsize, 64);
  EXPECT_EQ(info.wina_seg, 0xA000);
  EXPECT_EQ(info.winb_seg, 0xA000);
  EXPECT_EQ(before_move, 0);
  EXPECT_EQ(through_b, 77);
  EXPECT_EQ(m.video_byte(65536 + 5), 77);
  EXPECT_EQ(m.window_a_base, 65536u);
  EXPECT_EQ(m.window_b_base, 61440u);
  EXPECT_EQ(m.window_a_calls, 1u);
  EXPECT_EQ(m.window_b_calls, 1u);
}

TEST(Adapter, ModeSetClearsMemoryResetsWindowsAndDac) {
  Session session;
  uint8_t pixel = 1;
  run(session, [&] {
    pc::VESAMODE info{};
    pc::vbe_modeinfo(0x101, &info);
    pc::vbe_setmode(0x101);
    // Bank 1 starts at byte 65536, past the 64000 bytes that mode 13h shows. Finding 0 there
    // afterwards proves that the mode set clears more than the visible picture.
    info.winfuncptr(0, 0, 1);
    pc::fillb(0, 65536, 9);
    const uint8_t white[] = {63, 63, 63};
    pc::bios_setdacblock(100, 1, white);
    pc::bios_setmode(0x13);
    // Offset 199 * 320 + 319 = 63999 is the last pixel. It is found at column 319, row 199 only if
    // the mode set brought the windows back to 0.
    pc::pokeb(199 * 320 + 319, 42);
    pixel = pc::bios_readpixel(0, 319, 199);
  });
  const pc::Machine& m = session.machine();
  EXPECT_EQ(m.window_a_base, 0u);
  EXPECT_EQ(m.video_byte(65536), 0);
  EXPECT_EQ(pixel, 42);
  // Entry 100 was made white above, so a red of 0 shows that the default palette was loaded again.
  EXPECT_EQ(m.dac[100].red, 0);
  EXPECT_EQ(m.dac[14].red, 63);  // yellow
  EXPECT_EQ(m.dac[14].blue, 21);
  EXPECT_EQ(m.dac[6].green, 21);  // brown
  EXPECT_EQ(m.width, 320);
}

// One adapter set-up, and whether its VESA calls are expected to succeed.
struct VbeCase {
  const char* name;
  pc::AdapterConfig config;
  bool answers;
};

TEST(Adapter, VbeAnswersAsConfigured) {
  pc::AdapterConfig none;
  none.vesa = false;
  pc::AdapterConfig small;
  // The list ends with its terminator, as the program expects to find it in memory; the comparison
  // below leaves that last element out.
  small.modes = {0x101, 0x9A, 0x10A, pc::vbe_end_of_modes};
  small.memory_blocks = 8;
  small.window_size_kb = 16;
  small.window_granularity_kb = 4;
  const VbeCase cases[] = {{"default", {}, true}, {"no VESA", none, false}, {"small", small, true}};
  for (const VbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(c.config);
    pc::VESABLOCK block{};
    pc::VESAMODE info{};
    uint16_t status = 0, mode_status = 0, set_status = 0;
    std::vector<uint16_t> modes;
    run(session, [&] {
      status = pc::vbe_controllerinfo(&block);
      mode_status = pc::vbe_modeinfo(0x101, &info);
      set_status = pc::vbe_setmode(0x101);
      // The block starts zeroed and a refused call gives no mode list, so walking it without this
      // test would follow a null pointer.
      if (status == pc::vbe_ok)
        for (const uint16_t* p = block.videomode; *p != pc::vbe_end_of_modes; ++p)
          modes.push_back(*p);
    });
    if (!c.answers) {
      EXPECT_NE(status, pc::vbe_ok);
      EXPECT_NE(mode_status, pc::vbe_ok);
      EXPECT_NE(set_status, pc::vbe_ok);
      // A refused call leaves the caller's zeroed structures as they were and the machine in text
      // mode 3.
      EXPECT_EQ(block.vesasig[0], 0);
      EXPECT_EQ(info.winfuncptr, nullptr);
      EXPECT_EQ(session.machine().video_mode, 0x03);
      continue;
    }
    EXPECT_EQ(status, pc::vbe_ok);
    EXPECT_EQ(std::string(block.vesasig, 4), "VESA");
    // The version is in BCD, major number in the high byte: 0x0102 is VBE 1.2.
    EXPECT_EQ(block.version, 0x0102);
    EXPECT_NE(block.oemstring, nullptr);
    EXPECT_EQ(block.memory, c.config.memory_blocks);
    std::vector<uint16_t> expected(c.config.modes.begin(), c.config.modes.end() - 1);
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(info.wingran, c.config.window_granularity_kb);
    EXPECT_EQ(info.winsize, c.config.window_size_kb);
    EXPECT_NE(info.winfuncptr, nullptr);
    EXPECT_EQ(set_status, pc::vbe_ok);
    EXPECT_EQ(session.machine().width, 640);
    EXPECT_EQ(session.machine().height, 480);
  }
}

// A mode the list lacks is refused and changes nothing: the machine stays in the text mode it
// started in.
TEST(Adapter, VbeRefusesModesTheAdapterDoesNotList) {
  pc::AdapterConfig config;
  config.modes = {0x101, pc::vbe_end_of_modes};
  Session session(config);
  uint16_t status = 0;
  run(session, [&] { status = pc::vbe_setmode(0x105); });
  EXPECT_NE(status, pc::vbe_ok);
  EXPECT_EQ(session.machine().video_mode, 0x03);
}

TEST(Adapter, FontPointerGivesTheRomFonts) {
  Session session;
  // The third pointer starts non-null, so the null expected for font code 2 must come from the
  // call.
  const uint8_t *tall = nullptr, *small = nullptr, *other = &pc::font_8x8[1];
  run(session, [&] {
    tall = pc::bios_fontpointer(6);
    small = pc::bios_fontpointer(3);
    other = pc::bios_fontpointer(2);
  });
  EXPECT_EQ(tall, pc::font_8x16);
  EXPECT_EQ(small, pc::font_8x8);
  EXPECT_EQ(other, nullptr);
}

// Counts the lit pixels of one glyph. A glyph is `height` bytes, one per row, so the glyph of
// `code` starts at code * height.
int ink(const uint8_t* font, int height, int code) {
  int count = 0;
  for (int r = 0; r < height; ++r) count += __builtin_popcount(font[code * height + r]);
  return count;
}

// A display front-end reads video memory, the text screen and the DAC from
// its own thread while the program runs; under ThreadSanitizer this shows
// any access that is neither atomic nor under the machine's lock.
TEST(Machine, DisplayThreadLooksWhileTheProgramDraws) {
  Session session;
  std::atomic<bool> done{false};
  pc::Machine& m = session.machine();
  std::thread display([&] {
    std::vector<uint8_t> frame(320 * 200);
    while (!done.load()) {
      // The copy is made before the lock is taken; the text cell, the DAC entry and the width
      // below are read under it.
      m.copy_video(0, uint32_t(frame.size()), frame.data());
      std::lock_guard guard(m.lock);
      display_sink = m.text[0][0].character + m.dac[7].red + m.width;
    }
  });
  run(session, [&] {
    // Each round changes all that the other thread reads: the mode and its width, video memory,
    // the text screen and DAC entry 7.
    for (int round = 0; round < 20; ++round) {
      pc::bios_setmode(0x13);
      for (uint16_t i = 0; i < 64000; ++i) pc::pokeb(i, uint8_t(i));
      pc::printf("round %d\n", round);
      pc::bios_setmode(0x03);
      pc::cprintf("text");
      pc::outp(pc::dac_write_index_port, 7);
      pc::outp(pc::dac_data_port, 1);
    }
  });
  // The flag ends the display loop, and the join must come before the session goes out of scope,
  // because the thread holds references to its machine.
  done = true;
  display.join();
  // Each mode set clears the text screen and homes the cursor, so the last round leaves its one
  // word at the top left.
  EXPECT_EQ(session.text_at(1, 1, 4), "text");
}

TEST(Fonts, GlyphsHaveTheirCodePage437Shapes) {
  for (auto [font, height] : {std::pair{pc::font_8x16, 16}, std::pair{pc::font_8x8, 8}}) {
    SCOPED_TRACE(height);
    const uint8_t* double_line = font + 0xCD * height;
    const uint8_t* single_line = font + 0xC4 * height;
    EXPECT_FALSE(std::equal(double_line, double_line + height, single_line));
    // The double line is two full rows of 8 pixels, 16 in all, and the single line one row of 8.
    EXPECT_EQ(ink(font, height, 0xCD), 16);
    EXPECT_EQ(ink(font, height, 0xC4), 8);
    // The three shades 0xB0, 0xB1 and 0xB2 must get denser in that order.
    EXPECT_LT(ink(font, height, 0xB0), ink(font, height, 0xB1));
    EXPECT_LT(ink(font, height, 0xB1), ink(font, height, 0xB2));
    EXPECT_GT(ink(font, height, 0x9D), 0);
    EXPECT_EQ(ink(font, height, 0x20), 0);
    EXPECT_EQ(ink(font, height, 0x00), 0);
    EXPECT_EQ(ink(font, height, 0xDB), 8 * height);
    for (int code = 1; code < 256; ++code) {
      // The space and 0xFF, the no-break space of code page 437, are blank by design. Code 0 is
      // blank too, checked above, and the loop starts after it.
      if (code == 0x20 || code == 0xFF) continue;
      EXPECT_GT(ink(font, height, code), 0) << code;
    }
  }
}

TEST(Fonts, TextPaletteAndCodePage) {
  // These components are on the 8-bit scale, not the DAC's six bits: a level of 42 out of 63
  // corresponds to 170 out of 255, which is 0xAA.
  EXPECT_EQ(pc::text_palette_rgb[7][0], 0xAA);
  EXPECT_EQ(pc::text_palette_rgb[9][2], 0xFF);
  EXPECT_EQ(pc::cp437_to_unicode(0xCD), U'\u2550');
  EXPECT_EQ(pc::cp437_to_unicode(0x9D), U'\u00A5');
  // Codes below 0x20 are mapped to the pictures the ROM font shows for them, here the smiling
  // face, and not to control characters.
  EXPECT_EQ(pc::cp437_to_unicode(0x01), U'\u263A');
  EXPECT_EQ(pc::cp437_to_unicode('A'), U'A');
}

}  // namespace
