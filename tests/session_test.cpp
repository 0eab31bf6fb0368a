// SPDX-License-Identifier: GPL-3.0-or-later
// The headless front-end's script timing: when each kind of scripted key
// reaches the program, and what the session records on its virtual clock.
#include "platform/headless/session.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"

namespace {

using pc::headless::script_ran_out;
using pc::headless::Session;

// Polls like palette cycling: a key test, then 100 ms, until a key waits.
int cycle_steps() {
  int steps = 0;
  while (!pc::kbhit()) {
    pc::delay(100);
    ++steps;
  }
  return steps;
}

TEST(Session, TypedKeysWaitForTheProgramToAsk) {
  Session session;
  session.type("ab");
  std::vector<int> codes;
  int status = session.run([&]() -> int {
    pc::delay(5000);
    for (int column = 0; column < 1000; ++column)
      EXPECT_FALSE(pc::kbhit());  // a picture, drawn whole
    for (;;) codes.push_back(pc::getch());
  });
  EXPECT_EQ(status, script_ran_out);
  EXPECT_EQ(codes, (std::vector<int>{'a', 'b'}));
  EXPECT_EQ(session.keys_left(), 0u);
  EXPECT_EQ(session.key_tests(), 1000);
}

TEST(Session, PollingTakesATypedKeyAfterPatience) {
  Session session;
  session.patience_ms = 1000;
  session.key(13);
  int steps = -1, code = 0;
  session.run([&] {
    pc::delay(20000);  // time that passes before the polling does not count
    steps = cycle_steps();
    code = pc::getch();
    return 0;
  });
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(code, 13);
}

TEST(Session, PollingWithAnEmptyScriptEndsAfterPatience) {
  Session session;
  session.patience_ms = 500;
  int status = session.run([] { return cycle_steps(); });
  EXPECT_EQ(status, script_ran_out);
  EXPECT_EQ(session.clock_ms(), 500);
}

TEST(Session, TimedKeysComeWhenTheClockReachesThem) {
  Session session;
  session.key_after_ms(350, 'x');
  session.key_after_ms(1000, 'y');
  int steps = -1, x = 0, y = 0;
  int64_t y_time = 0;
  session.run([&] {
    steps = cycle_steps();
    x = pc::getch();
    y = pc::getch();  // waits: the clock jumps to the key
    y_time = session.clock_ms();
    return 0;
  });
  EXPECT_EQ(steps, 4);  // due at 350, found after the pause that reached 400
  EXPECT_EQ(x, 'x');
  EXPECT_EQ(y, 'y');
  EXPECT_EQ(y_time, 1350);  // 1000 ms after x was typed, not after it was seen
}

TEST(Session, TimedKeysCountFromWhenThePreviousOneWasTyped) {
  Session session;
  session.key('d');
  session.key_after_ms(300, 'b');
  session.key_after_ms(300, 'c');
  session.key_after_ms(300, 'e');
  int first = 0;
  bool two_waiting = false;
  session.run([&] {
    first = pc::getch();
    pc::delay(1000);  // 'b' at 300, 'c' at 600 and 'e' at 900 all come
    two_waiting = pc::getch() == 'b' && pc::getch() == 'c' && pc::kbhit();
    return 0;
  });
  EXPECT_EQ(first, 'd');
  EXPECT_TRUE(two_waiting);
  EXPECT_EQ(session.keys_left(), 0u);
}

TEST(Session, KeyAtTestStopsAPictureAfterColumnN) {
  Session session;
  session.key('a');
  session.key_at_test(3, 27);
  int columns = 0, first = 0, stop = 0;
  session.run([&] {
    first = pc::getch();
    while (columns < 100) {
      ++columns;
      if (pc::kbhit()) break;
    }
    stop = pc::getch();
    return 0;
  });
  EXPECT_EQ(first, 'a');
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(stop, 27);
}

TEST(Session, FunctionKeyArrivesAsOnePressOfTwoCodes) {
  Session session;
  session.function_key(pc::scan::up);
  bool both = false;
  int first = -1, second = -1;
  session.run([&] {
    first = pc::getch();
    both = pc::kbhit();
    second = pc::getch();
    return 0;
  });
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(both);
  EXPECT_EQ(second, pc::scan::up);
}

TEST(Session, RecordsTonesPausesAndBells) {
  Session session;
  session.run([] {
    for (int hz : {440, 660}) {
      pc::sound(hz);
      pc::delay(100);
    }
    pc::nosound();
    pc::delay(50);
    pc::sound(880);
    pc::delay(25);
    return 0;
  });
  ASSERT_EQ(session.tones().size(), 3u);
  EXPECT_EQ(session.tones()[0].frequency_hz, 440);
  EXPECT_EQ(session.tones()[0].start_ms, 0);
  EXPECT_EQ(session.tones()[0].length_ms, 100);
  EXPECT_EQ(session.tones()[1].start_ms, 100);
  EXPECT_EQ(session.tones()[1].length_ms, 100);
  EXPECT_EQ(session.tones()[2].start_ms, 250);
  EXPECT_EQ(session.tones()[2].length_ms, 25);  // still sounding when the program ended
  EXPECT_EQ(session.pauses(), (std::vector<int>{100, 100, 50, 25}));
  EXPECT_EQ(session.bells(), 0);
  EXPECT_EQ(session.machine().speaker_hz, 880);
}

// The speaker sounds one tone at a time, and a BEL holds the program while
// its beep sounds: two BELs are two beeps one after the other, a tone that
// was sounding stops for them and comes back after, and the program goes on
// only once they are over.
TEST(Session, BellsTakeTheSpeakerAndHoldTheProgram) {
  Session session;
  int64_t after_bells_ms = -1;
  session.run([&] {
    pc::sound(880);
    pc::delay(25);
    pc::printf("%c%c", 7, 7);
    after_bells_ms = session.clock_ms();
    pc::delay(10);
    pc::nosound();
    pc::printf("%c", 7);
    return 0;
  });
  struct Heard {
    int frequency_hz;
    int64_t start_ms, length_ms;
  };
  const int bell = pc::bell_hz, beep = pc::bell_ms;
  const Heard expected[] = {
      // clang-format off
      // hz    start               length
      {880,    0,                  25},
      {bell,   25,                 beep},
      {bell,   25 + beep,          beep},
      {880,    25 + 2 * beep,      10},
      {bell,   35 + 2 * beep,      beep},
      // clang-format on
  };
  ASSERT_EQ(session.tones().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(session.tones()[i].frequency_hz, expected[i].frequency_hz);
    EXPECT_EQ(session.tones()[i].start_ms, expected[i].start_ms);
    EXPECT_EQ(session.tones()[i].length_ms, expected[i].length_ms);
  }
  for (size_t i = 1; i < session.tones().size(); ++i)
    EXPECT_GE(session.tones()[i].start_ms,
              session.tones()[i - 1].start_ms + session.tones()[i - 1].length_ms)
        << "two tones at once";
  EXPECT_EQ(after_bells_ms, 25 + 2 * beep);
  EXPECT_EQ(session.clock_ms(), 35 + 3 * beep);
  EXPECT_EQ(session.pauses(), (std::vector<int>{25, 10}));
  EXPECT_EQ(session.bells(), 3);
  EXPECT_EQ(session.machine().speaker_hz, 0);
}

// A key typed while a beep sounds is there when the beep is over.
TEST(Session, KeysTypedDuringABeepCome) {
  Session session;
  session.key_after_ms(100, 'k');
  bool waiting = false;
  session.run([&] {
    pc::printf("%c", 7);
    waiting = pc::kbhit();
    return 0;
  });
  EXPECT_TRUE(waiting);
}

// Timed mouse steps come as timed keys do: while the program runs, at the
// retrace or pause that reaches them; a wait moves the clock on to them.
TEST(Session, TimedMouseStepsComeWhenTheClockReachesThem) {
  Session session;
  session.mouse_wheel_after_ms(40, 2);
  session.mouse_press_after_ms(100, pc::mouse_right);
  int retraces_to_wheel = 0, wheel = 0;
  pc::MouseClicks press{};
  int64_t press_ms = 0;
  session.run([&] {
    while ((wheel = pc::mouse_wheel().steps) == 0) {
      pc::await_retrace();
      ++retraces_to_wheel;
    }
    pc::halt();  // the press is not due yet: the wait takes the clock to it
    press = pc::mouse_presses(pc::mouse_right);
    press_ms = session.clock_ms();
    return 0;
  });
  EXPECT_EQ(retraces_to_wheel, 3);  // due at 40, found at the retrace of 48
  EXPECT_EQ(wheel, 2);
  EXPECT_EQ(press.count, 1);
  EXPECT_EQ(press_ms, 140);  // 100 ms after the wheel was turned, not after it was seen
}

}  // namespace
