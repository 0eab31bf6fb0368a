// SPDX-License-Identifier: GPL-3.0-or-later
// Exploring a picture with the mouse, through the whole program as a user
// drives it: a box becomes the window, computed exactly, and its picture is
// the renderer's at that window; the band leaves no trace; back and forward
// give the pictures that were there; the wheel glides to its target through
// frames and ends on it exactly; a pan follows the pointer; the limits hold;
// the report and the save show the window explored to; past the doubles the wheel and the box
// go on in wider numbers, with a beep only where even those run out, back
// and forward keep every digit, and the report shows the digits needed.
#include "flow/explore.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/bigfloat_decimal.h"
#include "engine/perturbed_picture.h"
#include "engine/picture.h"
#include "engine/palette.h"
#include "engine/zoom.h"
#include "render/title.h"
#include "flow/program.h"
#include "picture_text.h"
#include "platform/headless/session.h"
#include "render/render.h"
#include "scratch.h"
#include "watchdog.h"

namespace {

using pc::headless::Session;

constexpr int width = 640, height = 480;

std::vector<uint8_t> screen_of(const Session& session) {
  std::vector<uint8_t> pixels;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) pixels.push_back(session.pixel(col, row));
  return pixels;
}

engine::Window state_window() { return {state.xcorner, state.xside, state.ycorner, state.yside}; }

// What the program showed each time it waited for the user: the screen
// that the display shows, the window in force, and when; and at the end of
// each retrace, the window on the screen from then on.
class Explorer : public Session {
 public:
  struct Wait {
    std::vector<uint8_t> shown;
    engine::Window window;
    engine::WideWindow exact;  // the window in force, exactly
    int bells;
    int64_t clock_ms;
    int retraces;
    std::string title;  // the window's, as the program told it
  };
  std::vector<Wait> waits;
  struct Retrace {
    engine::Window window;
    int64_t clock_ms;
  };
  std::vector<Retrace> frames;

  void await_key() override {
    noted([&] { Session::await_key(); });
  }
  void await_input() override {
    noted([&] { Session::await_input(); }, true);
  }
  void retrace() override {
    Session::retrace();
    frames.push_back({state_window(), clock_ms()});
  }

 protected:
  // The program waits for the mouse (or a key) over what `wait` noted.
  virtual void waiting_for_input(const Wait& wait) { (void)wait; }

 private:
  // A wait for the mouse that becomes a wait for a key is one wait.
  template <class Waiting>
  void noted(const Waiting& waiting, bool for_input = false) {
    if (depth_++ == 0) {
      note();
      if (for_input) waiting_for_input(waits.back());
    }
    waiting();
    --depth_;
  }
  void note() {
    std::vector<uint8_t> shown;
    for (int row = 0; row < machine().height; ++row)
      for (int col = 0; col < machine().width; ++col) shown.push_back(shown_pixel(col, row));
    waits.push_back(
        {shown, state_window(), window_in_force(), bells(), clock_ms(), retraces(), title()});
  }
  int depth_ = 0;
};

int run_main(Session& session, const Doorway& doorway = {}) {
  char name[] = "vortalis";
  char* argv[] = {name, nullptr};
  return session.run([&] { return run_program(1, argv, doorway); });
}

// Past the intro to formula `letter` at 640 x 480 with its defaults: the
// picture is drawn and the review step waits.
void to_the_picture(Session& session, char letter = 'a') {
  session.key(' ');
  session.key('b');
  session.key(uint8_t(letter));
  session.type("aa\r\r\r\ra");
}

// The renderer's picture of `window` for formula `choice`, as a picture
// typed at that window is drawn.
std::vector<uint8_t> renderer_picture(int choice, const engine::Window& window) {
  Session session;
  state = ProgramState{};
  session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = vesa_mode_640x480;
    setmode(state.mode);
    state.colorflag = 1;
    cls(120);
    renderer_of(choice)(window.xcorner, window.xside, window.ycorner, window.yside);
    return 0;
  });
  return screen_of(session);
}

int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

const engine::Window start = {-1.6, 3.2, -1.2, 2.4};
constexpr int bells_a_beep = 2;  // BEL twice

// The window of the box from pixel (left, top), `columns` wide, of `start`.
engine::Window box_window(int left, int top, int columns, int rows) {
  return {left * (start.xside / width) + start.xcorner, columns * (start.xside / width),
          top * (start.yside / height) + start.ycorner, rows * (start.yside / height)};
}

bool same(const engine::Window& a, const engine::Window& b) {
  return a.xcorner == b.xcorner && a.xside == b.xside && a.ycorner == b.ycorner &&
         a.yside == b.yside;
}

class Explore : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  Watchdog watchdog{std::chrono::seconds(120), "the explored picture"};
};

TEST_F(Explore, ABoxBecomesTheWindowExactlyAndItsPictureIsTheRenderers) {
  Explorer session;
  to_the_picture(session);
  // A drag from (100, 120) to (260, 200): 160 wide, so 120 high.
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  session.mouse_move(300, 300);
  run_main(session);
  ASSERT_GE(session.waits.size(), 2u);
  const Explorer::Wait& after = session.waits.back();
  const engine::Window expected = box_window(100, 120, 160, 120);
  EXPECT_TRUE(same(after.window, expected))
      << after.window.xcorner << " " << after.window.xside << " " << after.window.ycorner << " "
      << after.window.yside;
  EXPECT_EQ(differing(after.shown, renderer_picture(1, expected)), 0);
}

TEST_F(Explore, TheBandLeavesNoTraceAndAClickIsNoBox) {
  Explorer session;
  to_the_picture(session);
  session.mouse_move(200, 200);
  session.mouse_press(pc::mouse_left);
  session.mouse_move(400, 300);  // the band is drawn
  session.mouse_move(330, 260);  // and drawn again, smaller
  session.mouse_move(202, 201);  // too small for a box: the band goes
  session.mouse_release(pc::mouse_left);
  session.mouse_move(10, 10);
  run_main(session);
  const std::vector<uint8_t> picture = renderer_picture(1, start);
  int most = 0;
  for (const Explorer::Wait& wait : session.waits)
    if (same(wait.window, start)) most = std::max(most, differing(wait.shown, picture));
  EXPECT_GT(most, 0) << "the band is to be seen while it is dragged";
  EXPECT_EQ(differing(session.waits.back().shown, picture), 0);
  EXPECT_TRUE(same(session.waits.back().window, start));
}

TEST_F(Explore, BackAndForwardGiveThePicturesThatWereThere) {
  Explorer session;
  to_the_picture(session, 'g');
  session.mouse_drag(pc::mouse_left, 320, 240, 480, 360);
  session.mouse_click(pc::mouse_right);  // back
  session.mouse_click(pc::mouse_forward);
  session.mouse_click(pc::mouse_back);
  session.mouse_move(0, 0);
  run_main(session);
  const engine::Window boxed = box_window(320, 240, 160, 120);
  const std::vector<uint8_t> first = renderer_picture(7, start);
  const std::vector<uint8_t> zoomed = renderer_picture(7, boxed);
  // Each window the program waited at, in turn.
  std::vector<const Explorer::Wait*> settled;
  for (const Explorer::Wait& wait : session.waits)
    if (settled.empty() || !same(settled.back()->window, wait.window)) settled.push_back(&wait);
  ASSERT_GE(settled.size(), 5u);
  const auto after = settled.end() - 4;  // the box, back, forward, back
  EXPECT_TRUE(same(after[-1]->window, start));
  EXPECT_EQ(differing(after[0]->shown, zoomed), 0);
  EXPECT_EQ(differing(after[1]->shown, first), 0);
  EXPECT_EQ(differing(after[2]->shown, zoomed), 0);
  EXPECT_EQ(differing(after[3]->shown, first), 0);
}

// `window` after `notches` notches in around pixel (x, y) of a picture
// `columns` x `rows`: the sides times 0.8 each time, the point under the
// pointer kept.
engine::Window notched_in(engine::Window window, int notches, int x, int y, int columns = width,
                          int rows = height) {
  for (int notch = 0; notch < notches; ++notch) {
    const double px = x * (window.xside / columns) + window.xcorner;
    const double py = y * (window.yside / rows) + window.ycorner;
    window.xside *= 0.8;
    window.yside *= 0.8;
    window.xcorner = px - x * (window.xside / columns);
    window.ycorner = py - y * (window.yside / rows);
  }
  return window;
}

TEST_F(Explore, TheWheelGlidesThroughFramesAndEndsOnItsTargetExactly) {
  Explorer session;
  to_the_picture(session);
  session.mouse_move(160, 120);
  session.mouse_wheel(2);  // two notches in around the pointer
  session.mouse_move(161, 120);
  run_main(session);
  const engine::Window target = notched_in(start, 2, 160, 120);
  const Explorer::Wait& after = session.waits.back();
  EXPECT_TRUE(same(after.window, target));
  EXPECT_EQ(differing(after.shown, renderer_picture(1, target)), 0);
  EXPECT_GE(session.retraces(), 8) << "a glide of frames, each shown at a retrace";
  EXPECT_EQ(session.machine().display_start, 0u) << "the last frame is on the screen plot draws on";
}

// A glide of the wheel as the display showed it: from the turn (the wait
// that took it) to the retrace from which the target was shown, and the
// retraces until then, each one a frame.
struct Shown {
  int64_t ms;
  int frames;
};

Shown glide_shown(const Explorer& session, const Explorer::Wait& turned,
                  const engine::Window& target) {
  for (const Explorer::Retrace& frame : session.frames)
    if (frame.clock_ms >= turned.clock_ms && same(frame.window, target))
      return {frame.clock_ms - turned.clock_ms,
              int((frame.clock_ms - turned.clock_ms) / session.retrace_ms)};
  ADD_FAILURE() << "the target was never shown";
  return {};
}

// The glide takes a time, not a number of frames: on a display whose
// frames come three times as slowly it shows fewer of them and arrives
// about as soon, within one of its frames.
TEST_F(Explore, AGlideLastsATimeHoweverLongItsFramesTake) {
  const engine::Window target = notched_in(start, 1, 160, 120);
  auto glide_with_retraces_ms = [&](int64_t retrace_ms) {
    Explorer session;
    session.retrace_ms = retrace_ms;
    to_the_picture(session);
    session.mouse_move(160, 120);
    session.mouse_wheel(1);
    session.mouse_move(161, 120);
    run_main(session);
    EXPECT_TRUE(same(session.waits.back().window, target));
    // The waits: for the wheel, after the glide for the last move, and the
    // last one, for what never comes.
    return glide_shown(session, session.waits.end()[-3], target);
  };
  const Shown quick = glide_with_retraces_ms(16), slow = glide_with_retraces_ms(50);
  EXPECT_GE(quick.frames, 8);
  EXPECT_LT(slow.frames, quick.frames / 2);
  EXPECT_LT(std::abs(slow.ms - quick.ms), 50);
}

// A notch turned during a glide moves the target on, and the glide goes on
// from the window it has reached, a glide's time from the second notch on,
// with each side only ever shrinking: it neither starts again from where
// the first set out nor jumps to the new target.
TEST_F(Explore, ABurstOfNotchesGlidesOnFromWhereItIs) {
  Explorer single;
  to_the_picture(single);
  single.mouse_move(160, 120);
  single.mouse_wheel(1);
  single.mouse_move(161, 120);
  run_main(single);
  const Shown one = glide_shown(single, single.waits.end()[-3], notched_in(start, 1, 160, 120));

  constexpr int64_t second_ms = 40;
  Explorer session;
  to_the_picture(session);
  session.mouse_move(160, 120);
  session.mouse_wheel(1);
  session.mouse_wheel_after_ms(second_ms, 1);
  session.mouse_move(161, 120);
  run_main(session);
  const engine::Window target = notched_in(start, 2, 160, 120);
  const Explorer::Wait& turned = session.waits.end()[-3];
  EXPECT_TRUE(same(session.waits.back().window, target));
  const Shown burst = glide_shown(session, turned, target);
  EXPECT_GE(burst.ms - second_ms, one.ms - session.retrace_ms)
      << "the glide jumped to the second notch's target";
  std::vector<double> sides;
  for (const Explorer::Retrace& frame : session.frames)
    if (frame.clock_ms >= turned.clock_ms && frame.clock_ms <= turned.clock_ms + burst.ms)
      sides.push_back(frame.window.xside);
  ASSERT_GE(sides.size(), 8u);
  for (size_t k = 1; k < sides.size(); ++k) EXPECT_LE(sides[k], sides[k - 1]) << "frame " << k;
}

// Right during a glide goes back to the window the glide set out from (the
// box's, which the history holds), not to the one before it.
TEST_F(Explore, BackDuringAGlideGoesToTheWindowItSetOutFrom) {
  Explorer session;
  to_the_picture(session);
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  session.mouse_move(160, 120);
  session.mouse_wheel(1);
  session.mouse_press_after_ms(40, pc::mouse_right);  // three frames in
  session.mouse_release(pc::mouse_right);
  session.mouse_move(0, 0);
  run_main(session);
  const engine::Window boxed = box_window(100, 120, 160, 120);
  const Explorer::Wait& after = session.waits.back();
  EXPECT_TRUE(same(after.window, boxed)) << after.window.xcorner << " " << after.window.xside << " "
                                         << after.window.ycorner << " " << after.window.yside;
  EXPECT_EQ(differing(after.shown, renderer_picture(1, boxed)), 0);
  int glide_frames = 0;
  for (const Explorer::Retrace& frame : session.frames)
    glide_frames += !same(frame.window, boxed) && !same(frame.window, start);
  EXPECT_GE(glide_frames, 2) << "the click came during the glide";
}

TEST_F(Explore, On320x200TheGlideDrawsOnTheOneScreenThereIs) {
  Session session;
  session.key(' ');
  session.type("aaaa\r\r\r\ra");  // mode a: 13h, which has no second screen
  session.mouse_move(100, 50);
  session.mouse_wheel(1);
  session.mouse_move(101, 50);
  run_main(session);
  engine::Window target = start;
  const double px = 100 * (target.xside / 320) + target.xcorner;
  const double py = 50 * (target.yside / 200) + target.ycorner;
  target.xside *= 0.8;
  target.yside *= 0.8;
  target.xcorner = px - 100 * (target.xside / 320);
  target.ycorner = py - 50 * (target.yside / 200);
  EXPECT_TRUE(same({state.xcorner, state.xside, state.ycorner, state.yside}, target));
  const engine::Picture picture =
      engine::formula_picture(1, target.xcorner, target.xside, target.ycorner, target.yside, 320,
                              200, false, engine::Scheme::standard);
  std::vector<uint8_t> expected(320 * 200);
  engine::draw_picture_into(picture, expected.data(), 320);
  int wrong = 0;
  for (int row = 0; row < 200; ++row)
    for (int col = 0; col < 320; ++col)
      wrong += session.pixel(col, row) != expected[size_t(row) * 320 + size_t(col)];
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(session.retraces(), 8);
}

TEST_F(Explore, APanFollowsThePointerWithTheMiddleButtonOrShiftAndTheLeft) {
  for (bool shift : {false, true}) {
    Explorer session;
    to_the_picture(session);
    if (shift) session.hold_keys(pc::shift_left);
    session.mouse_drag(shift ? pc::mouse_left : pc::mouse_middle, 300, 200, 260, 230, 3);
    if (shift) session.hold_keys(0);
    session.mouse_move(0, 0);
    run_main(session);
    engine::Window moved = start;
    moved.xcorner = start.xcorner - (260 - 300) * (start.xside / width);
    moved.ycorner = start.ycorner - (230 - 200) * (start.yside / height);
    const Explorer::Wait& after = session.waits.back();
    EXPECT_TRUE(same(after.window, moved)) << (shift ? "shift" : "middle");
    EXPECT_EQ(differing(after.shown, renderer_picture(1, moved)), 0)
        << (shift ? "shift" : "middle");
  }
}

// A box let go past any edge of the window ends at the pointer kept on
// the picture's edge: the same box as one let go at that edge.
TEST_F(Explore, ABoxLetGoPastAnEdgeEndsAtTheEdge) {
  struct Case {
    const char* edge;
    int x0, y0, x1, y1;  // the drag, ending off the picture
    int edge_x, edge_y;  // where the pointer meets the edge
  };
  const Case cases[] = {
      {"right", 500, 300, 700, 320, width - 1, 320},
      {"bottom", 300, 400, 330, 560, 330, height - 1},
      {"left", 140, 200, -60, 230, 0, 230},
      {"top", 300, 100, 260, -40, 260, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    engine::Window ends[2];
    for (bool past : {true, false}) {
      Explorer session;
      to_the_picture(session);
      session.mouse_drag(pc::mouse_left, c.x0, c.y0, past ? c.x1 : c.edge_x,
                         past ? c.y1 : c.edge_y);
      session.mouse_move(320, 240);
      run_main(session);
      ends[past] = session.waits.back().window;
    }
    EXPECT_FALSE(same(ends[true], start)) << "no box";
    EXPECT_TRUE(same(ends[true], ends[false]))
        << ends[true].xcorner << " " << ends[true].xside << " " << ends[true].ycorner << " "
        << ends[true].yside;
  }
}

// A pan dragged off the picture and let go there keeps the picture where
// the pointer left it.
TEST_F(Explore, APanLetGoOffThePictureKeepsWhereThePointerLeftIt) {
  Explorer session;
  to_the_picture(session);
  session.mouse_move(300, 200);
  session.mouse_press(pc::mouse_middle);
  session.mouse_move(450, 260);
  session.mouse_move(600, 300);
  session.mouse_move(700, 330);  // past the right edge
  session.mouse_release(pc::mouse_middle);
  session.mouse_move(320, 240);
  run_main(session);
  engine::Window moved = start;
  moved.xcorner = start.xcorner - (600 - 300) * (start.xside / width);
  moved.ycorner = start.ycorner - (300 - 200) * (start.yside / height);
  EXPECT_TRUE(same(session.waits.back().window, moved));
}

// A middle click that moves nothing is no step: after a box and two of them,
// back goes to the window before the box.
TEST_F(Explore, AMiddleClickWithoutMovingIsNoStep) {
  Explorer session;
  to_the_picture(session);
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  for (int click = 0; click < 2; ++click) {
    session.mouse_click(pc::mouse_middle);
  }
  session.mouse_click(pc::mouse_right);
  session.mouse_move(0, 0);
  run_main(session);
  EXPECT_TRUE(same(session.waits.back().window, start));
  EXPECT_EQ(differing(session.waits.back().shown, renderer_picture(1, start)), 0);
}

// At the largest window a notch out leaves the window where it is, with one
// beep for each turn of the wheel. Eight notches out of formula g's default
// window around a pointer left of the middle make it the largest, with room
// on the right for it to move.
TEST_F(Explore, AtTheLargestWindowANotchOutStaysWhereItIsAndBeeps) {
  Explorer session;
  to_the_picture(session, 'g');
  session.mouse_move(100, 240);
  session.mouse_wheel(-8);
  for (int turn = 1; turn <= 3; ++turn) {
    session.mouse_move(100 + turn, 240);
    session.mouse_wheel(-1);
  }
  session.mouse_move(0, 0);
  run_main(session);
  // From the wait after the eight notches' glide: for each turn, the wait
  // that takes it and the one after it.
  ASSERT_GE(session.waits.size(), 8u);
  const auto after = session.waits.end() - 8;
  const engine::Window largest = after[0].window;
  ASSERT_TRUE(std::fabs(largest.xside) == engine::xside_limit.bound ||
              std::fabs(largest.yside) == engine::yside_limit.bound)
      << largest.xside << " x " << largest.yside;
  for (int turn = 1; turn <= 3; ++turn) {
    SCOPED_TRACE(turn);
    const Explorer::Wait& wait = after[2 * turn];
    EXPECT_TRUE(same(wait.window, largest))
        << wait.window.xcorner << " " << wait.window.xside << " " << wait.window.ycorner << " "
        << wait.window.yside;
    EXPECT_EQ(wait.bells, after[0].bells + turn * bells_a_beep);
  }
}

TEST_F(Explore, ZoomingOutGrowsTheWindowToTheLimitsAndBeepsThere) {
  Explorer session;
  to_the_picture(session);
  session.mouse_move(600, 40);
  session.mouse_wheel(-30);
  session.mouse_move(601, 40);
  run_main(session);
  const auto before =
      std::find_if(session.waits.rbegin(), session.waits.rend(),
                   [](const Explorer::Wait& wait) { return same(wait.window, start); });
  ASSERT_NE(before, session.waits.rend()) << "no wait before the wheel";
  const Explorer::Wait& after = session.waits.back();
  const engine::Window out = after.window;
  SCOPED_TRACE(std::to_string(out.xcorner) + " " + std::to_string(out.xside) + " " +
               std::to_string(out.ycorner) + " " + std::to_string(out.yside));
  // The start has the limits' shape: both sides reach theirs at once.
  EXPECT_EQ(std::fabs(out.xside), engine::xside_limit.bound);
  EXPECT_EQ(std::fabs(out.yside), engine::yside_limit.bound);
  EXPECT_LE(std::fabs(out.xcorner), engine::xcorner_limit.bound);
  EXPECT_LE(std::fabs(out.ycorner), engine::ycorner_limit.bound);
  // The notches past the largest window beep once, and go no further.
  EXPECT_EQ(after.bells, before->bells + bells_a_beep);
}

// The pixels of a one-image GIF file, row after row; empty when it is not.
std::vector<uint8_t> gif_pixels(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  std::vector<uint8_t> pixels;
  if (gif != nullptr && DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1)
    pixels.assign(gif->SavedImages[0].RasterBits,
                  gif->SavedImages[0].RasterBits + size_t(gif->SWidth) * size_t(gif->SHeight));
  if (gif != nullptr) DGifCloseFile(gif, &error);
  return pixels;
}

TEST_F(Explore, TheReportAndTheSaveAreOfTheWindowExploredTo) {
  Session session;
  to_the_picture(session);
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  session.key('\t');  // save
  session.key(' ');   // after the save's tune
  run_main(session);  // the report waits for the key that does not come
  const engine::Window expected = box_window(100, 120, 160, 120);
  // The report's lines are the state's window.
  EXPECT_TRUE(same({state.xcorner, state.xside, state.ycorner, state.yside}, expected));
  EXPECT_EQ(differing(gif_pixels("newton01.gif"), renderer_picture(1, expected)), 0);
}

// ---- Past the doubles ---------------------------------------------------------------
// At 320 x 200 (mode a), from a window typed as small as the parameter
// screen's fourteen characters allow: a side of 1e-12, where doubles no
// longer suffice for a picture of 320 columns.

constexpr int small_width = 320, small_height = 200;

struct TypedWindow {
  const char *xcorner, *xside, *ycorner, *yside;
};

// About a point of a basin boundary of formula a (0.38397190501464...,
// -0.78333333333333...), and inside the basin of the root 1.
constexpr TypedWindow on_the_boundary = {"0.383971905014", "0.000000000001", "-0.78333333334",
                                         "0.000000000001"};
constexpr TypedWindow in_a_basin = {"1.199999999999", "0.000000000001", "0.1", "0.000000000001"};

// Past the intro to formula a at 320 x 200 with `window` typed in.
void to_the_window(Session& session, const TypedWindow& window) {
  session.key(' ');
  session.type("aaaa");
  for (const char* field : {window.xcorner, window.xside, window.ycorner, window.yside}) {
    session.type(field);
    session.key('\r');
  }
  session.key('a');
}

// A box 7 pixels wide around pixel (x, y): the screen's shape makes it 4 high.
void box_around(Session& session, int x, int y) {
  session.mouse_drag(pc::mouse_left, x - 3, y - 2, x + 4, y + 2);
}

// The engine's picture of `window`, in the type it needs, at 320 x 200.
std::vector<uint8_t> deep_picture(const engine::WideWindow& window,
                                  int steps = engine::step_limit) {
  std::vector<uint8_t> pixels(size_t(small_width) * small_height);
  engine::Picture picture = engine::formula_picture(1, window, small_width, small_height, false,
                                                    engine::Scheme::standard);
  picture.steps = steps;
  engine::draw_picture_into(picture, pixels.data(), small_width);
  return pixels;
}

// The same picture in doubles, of the window's nearest doubles.
std::vector<uint8_t> doubles_picture(const engine::Window& w) {
  std::vector<uint8_t> pixels(size_t(small_width) * small_height);
  engine::draw_picture_into(
      engine::formula_picture(1, w.xcorner, w.xside, w.ycorner, w.yside, small_width, small_height,
                              false, engine::Scheme::standard),
      pixels.data(), small_width);
  return pixels;
}

int distinct_columns(const std::vector<uint8_t>& pixels) {
  std::vector<std::vector<uint8_t>> columns;
  for (int col = 0; col < small_width; ++col) {
    std::vector<uint8_t> column;
    for (int row = 0; row < small_height; ++row)
      column.push_back(pixels[size_t(row) * small_width + size_t(col)]);
    if (std::find(columns.begin(), columns.end(), column) == columns.end())
      columns.push_back(column);
  }
  return int(columns.size());
}

bool of_doubles(const engine::WideWindow& w) {
  return w == engine::wide_window(engine::double_window(w));
}

engine::Precision precision_of(const engine::WideWindow& w) {
  return engine::precision_needed(w, small_width, small_height);
}

// A user who goes on into the picture as it comes: each time the program
// waits for the mouse and the script has run out, the pointer goes to the
// colour edge nearest the middle of the picture shown, and the next dive is
// taken there; after the last, `then` adds what follows to the script.
class Diver : public Explorer {
 public:
  struct Dive {
    int notches;  // 0: a box
  };
  std::deque<Dive> dives;
  std::function<void(Diver&)> then = [](Diver&) {};
  std::vector<std::pair<int, int>> aims;  // where each dive was taken

  void waiting_for_input(const Wait& wait) override {
    if (keys_left() != 0 || dives.empty()) return;
    dive(dives.front(), wait.shown);
    dives.pop_front();
    if (dives.empty()) then(*this);
  }

 private:
  void dive(const Dive& next, const std::vector<uint8_t>& shown) {
    const int xres = machine().width, yres = machine().height;
    auto at = [&](int x, int y) { return shown[size_t(y) * size_t(xres) + size_t(x)]; };
    int best_x = xres / 2, best_y = yres / 2, best = -1;
    for (int y = 3; y < yres - 3; ++y)
      for (int x = 4; x < xres - 5; ++x) {
        const uint8_t here = at(x, y);
        if (here == at(x + 1, y) && here == at(x, y + 1)) continue;
        const int distance = (x - xres / 2) * (x - xres / 2) + (y - yres / 2) * (y - yres / 2);
        if (best < 0 || distance < best) best = distance, best_x = x, best_y = y;
      }
    aims.push_back({best_x, best_y});
    if (next.notches == 0) {
      box_around(*this, best_x, best_y);
    } else {
      mouse_move(best_x, best_y);
      mouse_wheel(next.notches);
    }
  }
};

// The windows that the program waited at over a picture, each once, in turn.
std::vector<const Explorer::Wait*> settled_waits(const Explorer& session) {
  std::vector<const Explorer::Wait*> settled;
  for (const Explorer::Wait& wait : session.waits)
    if (!wait.shown.empty() && (settled.empty() || settled.back()->exact != wait.exact))
      settled.push_back(&wait);
  return settled;
}

// The window's four values as the report over the screen shows them, each
// line that goes on below its label read with it.
std::vector<std::string> reported_values(const Session& session) {
  std::vector<std::string> values;
  for (int row = 1; row <= 25; ++row) {
    // The band ends where the picture shows again.
    std::string line = picture_text(session, 7, row, 34);
    line.erase(std::min(line.find('?'), line.size()));
    line.erase(line.find_last_not_of(' ') + 1);
    const bool labelled = line.find(": ") == 7 && line.compare(0, 7, "formula") != 0;
    const size_t first_digit = line.find_first_not_of(' ');
    if (labelled)
      values.push_back(line.substr(line.find_first_not_of(' ', 9)));
    else if (!values.empty() && first_digit != std::string::npos && first_digit > 9 &&
             std::isdigit(uint8_t(line[first_digit])))
      values.back() += line.substr(first_digit);
    else if (!values.empty() && values.size() == 4)
      break;
  }
  return values;
}

// The four values of the report shown over the session's screen each place
// the exact window's to a hundredth of a pixel of 320 x 200.
void expect_reported(const Session& session, const engine::WideWindow& exact) {
  const std::vector<std::string> values = reported_values(session);
  ASSERT_EQ(values.size(), 4u);
  const engine::BigFloat* exact_values[] = {&exact.xcorner, &exact.xside, &exact.ycorner,
                                            &exact.yside};
  const engine::BigFloat pixel_x = exact.xside / double(small_width);
  const engine::BigFloat pixel_y = exact.yside / double(small_height);
  const engine::BigFloat* pixels[] = {&pixel_x, &pixel_x, &pixel_y, &pixel_y};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(values[size_t(k)]);
    const engine::BigFloatReading reading = engine::read_bigfloat(values[size_t(k)]);
    ASSERT_TRUE(reading) << reading.problem;
    EXPECT_LT(absolute(reading.value - *exact_values[k]), *pixels[k] / 100.0);
  }
}

// Wheel notches past 1e-13 go on zooming without a beep, in wider numbers:
// the picture at the end, at a side of about 1e-20, is the engine's deep
// picture of the window in force and shows many columns, where doubles
// show one. Its report places every pixel's corner to a hundredth of a
// pixel, within the screen.
TEST_F(Explore, TheWheelGoesOnPastTheDoublesAndTheReportShowsTheDigits) {
  Diver session;
  session.retrace_ms = 50;  // glides of a few frames
  to_the_window(session, on_the_boundary);
  session.dives = {{0}, {0}, {0}, {15}, {15}};
  session.then = [](Diver& diver) { diver.key(' '); };
  run_main(session);
  ASSERT_GE(session.waits.size(), 3u);
  const Explorer::Wait& deepest = session.waits.end()[-2];  // before the report's wait
  EXPECT_EQ(session.bells(), 0);
  const engine::WideWindow& exact = deepest.exact;
  ASSERT_LT(exact.xside.to_double(), 1e-19);
  EXPECT_NE(precision_of(exact), engine::Precision::doubles);
  EXPECT_EQ(differing(deepest.shown, deep_picture(exact)), 0);
  EXPECT_GT(distinct_columns(deepest.shown), 20);
  EXPECT_EQ(distinct_columns(doubles_picture(engine::double_window(exact))), 1);
  expect_reported(session, exact);
}

// A burst of notches about a point inside a basin (cheap pictures) goes on
// through two, three and four doubles and past them, where BigFloat draws,
// to a side of some 1e-62, without a beep; a notch out is taken, and a box
// at that depth too. The pictures are the engine's of the windows in force,
// and the report places each pixel's corner to a hundredth of a pixel.
TEST_F(Explore, TheWheelGoesPastFourDoublesWithoutABeepAndTheReportShowsTheDigits) {
  Explorer session;
  session.retrace_ms = 50;
  to_the_window(session, in_a_basin);
  const int x = small_width / 2, y = small_height / 2;
  session.mouse_move(x, y);
  session.mouse_wheel(520);
  session.mouse_move(x, y + 1);
  session.mouse_wheel(-1);
  box_around(session, x, y);
  session.mouse_move(0, 0);
  session.key(' ');
  run_main(session);
  const std::vector<const Explorer::Wait*> settled = settled_waits(session);
  ASSERT_EQ(settled.size(), 4u);  // typed, the burst's target, a notch out, a box
  EXPECT_EQ(session.bells(), 0);
  const Explorer::Wait& deepest = *settled[1];
  EXPECT_LT(deepest.exact.xside, engine::BigFloat(1e-60));
  EXPECT_GT(deepest.exact.xside / engine::BigFloat(settled[0]->window.xside),
            engine::BigFloat(std::pow(0.8, 521)))
      << "every notch was taken";
  for (const Explorer::Wait* wait : {settled[1], settled[2], settled[3]}) {
    EXPECT_EQ(precision_of(wait->exact), engine::Precision::big_float);
    EXPECT_EQ(differing(wait->shown, deep_picture(wait->exact)), 0);
  }
  EXPECT_GT(settled[2]->exact.xside, deepest.exact.xside) << "the notch out";
  EXPECT_LT(settled[3]->exact.xside, settled[2]->exact.xside) << "the box";
  expect_reported(session, settled[3]->exact);
}

// The front-end's step limit (vortalis --steps) is the pictures': a box
// about a boundary point is drawn under it, and the pixels that it cuts
// short differ from the picture at 256.
TEST_F(Explore, TheRunsStepLimitDrawsEveryPicture) {
  for (const int steps : {engine::least_step_limit, 24}) {
    SCOPED_TRACE(steps);
    Explorer session;
    to_the_window(session, on_the_boundary);
    box_around(session, 100, 60);
    session.mouse_move(0, 0);
    Doorway doorway;
    doorway.steps = steps;
    run_main(session, doorway);
    const std::vector<const Explorer::Wait*> settled = settled_waits(session);
    ASSERT_EQ(settled.size(), 2u);  // typed, the box
    const engine::WideWindow& window = settled[1]->exact;
    EXPECT_EQ(differing(settled[1]->shown, deep_picture(window, steps)), 0);
    EXPECT_GT(differing(settled[1]->shown, deep_picture(window)), 0);
  }
}

TEST(StepLimit, DigitsFrom16To65536AndNothingElse) {
  const struct {
    const char* text;
    std::optional<int> limit;
  } cases[] = {{"16", 16},           {"256", 256},          {"65536", 65536},
               {"15", std::nullopt}, {"65537", std::nullopt}, {"", std::nullopt},
               {"+20", std::nullopt}, {"20x", std::nullopt}, {"0000000020", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(step_limit_of(c.text), c.limit) << c.text;
}

// Back and forward among windows deeper than the doubles restore each
// window to its last digit, and its picture.
TEST_F(Explore, BackAndForwardAtDepthRestoreTheExactWindow) {
  Explorer session;
  to_the_window(session, in_a_basin);
  box_around(session, 100, 60);
  box_around(session, 200, 150);
  session.mouse_click(pc::mouse_right);
  session.mouse_click(pc::mouse_back);
  session.mouse_click(pc::mouse_forward);
  session.mouse_move(0, 0);
  run_main(session);
  const std::vector<const Explorer::Wait*> settled = settled_waits(session);
  ASSERT_EQ(settled.size(), 6u);  // typed, two boxes, back, back, forward
  const Explorer::Wait &typed = *settled[0], &first = *settled[1], &second = *settled[2];
  EXPECT_FALSE(of_doubles(first.exact));
  EXPECT_FALSE(of_doubles(second.exact));
  const Explorer::Wait* expected[] = {&first, &typed, &first};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(settled[size_t(3 + k)]->exact, expected[k]->exact);
  }
  EXPECT_EQ(differing(settled[3]->shown, first.shown), 0);
  EXPECT_EQ(differing(settled[5]->shown, first.shown), 0);
  EXPECT_EQ(differing(settled[3]->shown, deep_picture(first.exact)), 0);
  EXPECT_EQ(session.bells(), 0);
}

// Notch by notch from a window where doubles suffice to where they do not:
// until the switch every window is the doubles' own and every picture the
// renderer's in doubles; from the switch on, the pictures are in two
// doubles, which somewhere there differ from the doubles' pictures.
TEST_F(Explore, TheSwitchFromDoublesMovesNoPixelWhereTheDoublesSuffice) {
  Diver session;
  session.retrace_ms = 50;  // glides of a few frames
  to_the_window(session, {"0.383971903", "0.000000005", "-0.783333336", "0.000000005"});
  for (int k = 0; k < 10; ++k) session.dives.push_back({1});
  run_main(session);
  const std::vector<const Explorer::Wait*> settled = settled_waits(session);
  ASSERT_EQ(settled.size(), 11u);
  engine::Window expected = settled[0]->window;
  int in_doubles = 0, wider = 0, moved = 0;
  for (size_t k = 1; k < settled.size(); ++k) {
    SCOPED_TRACE(k);
    const Explorer::Wait& wait = *settled[k];
    const auto [x, y] = session.aims[k - 1];
    expected = notched_in(expected, 1, x, y, small_width, small_height);
    if (precision_of(engine::wide_window(expected)) == engine::Precision::doubles) {
      ++in_doubles;
      EXPECT_EQ(wait.exact, engine::wide_window(expected));
      EXPECT_EQ(differing(wait.shown, doubles_picture(expected)), 0);
    } else {
      ++wider;
      EXPECT_EQ(precision_of(wait.exact), engine::Precision::two_doubles);
      EXPECT_EQ(differing(wait.shown, deep_picture(wait.exact)), 0);
      moved += differing(wait.shown, doubles_picture(wait.window));
      expected = wait.window;  // the notches go on from the exact window
    }
  }
  EXPECT_GT(in_doubles, 3);
  EXPECT_GT(wider, 3);
  EXPECT_GT(moved, 0) << "no pixel that two doubles draw otherwise than doubles";
}

// ---- Going on exploring, keeping the place, seeing the depth ----------------------

// The waits over `window`, each once, in turn (a wait over the report over
// the picture is one of them).
std::vector<const Explorer::Wait*> waits_at(const Explorer& session, const engine::Window& window) {
  std::vector<const Explorer::Wait*> found;
  for (const Explorer::Wait& wait : session.waits)
    if (same(wait.window, window)) found.push_back(&wait);
  return found;
}

// A click on the report goes back to exploring the picture without it: the
// history of windows is the one before, so that back goes to the window
// before the box; and the report and the text screen come at the keys
// after, as before.
TEST_F(Explore, AClickOnTheReportGoesBackToExploringWithTheWindowsSeen) {
  Explorer session;
  to_the_picture(session);
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  session.key(' ');  // the report
  session.mouse_move(300, 300);
  session.mouse_click(pc::mouse_left);  // back to exploring
  session.mouse_move(310, 300);
  session.mouse_click(pc::mouse_right);  // back to the first window
  session.mouse_move(320, 300);
  session.key(' ');  // the report again
  session.key(' ');  // and the text screen
  run_main(session);
  const engine::Window boxed = box_window(100, 120, 160, 120);
  const std::vector<uint8_t> box_picture = renderer_picture(1, boxed);
  const std::vector<const Explorer::Wait*> at_box = waits_at(session, boxed);
  ASSERT_GE(at_box.size(), 3u);
  EXPECT_GT(differing(at_box[1]->shown, box_picture), 0) << "the report over the picture";
  EXPECT_EQ(differing(at_box.back()->shown, box_picture), 0) << "the report gone again";
  const Explorer::Wait& last = session.waits.back();
  EXPECT_TRUE(same(last.window, start)) << "back went to the window before the box";
  EXPECT_EQ(state.mode, vesa_mode_640x480);
  EXPECT_EQ(session.machine().width, 0) << "the second report's key went to the text screen";
  EXPECT_EQ(session.keys_left(), 0u);
}

// A click on the cycling picture ends the cycling and goes back to
// exploring it in its colours as drawn; ENTER cycles again, and a key then
// shows the report.
TEST_F(Explore, AClickOnTheCyclingPictureGoesBackToExploringIt) {
  Explorer session;
  to_the_picture(session);
  session.key('\r');  // cycling
  session.mouse_move(300, 300);
  session.mouse_press_after_ms(1000, pc::mouse_left);
  session.mouse_release(pc::mouse_left);
  session.mouse_move(200, 200);
  session.mouse_wheel(1);
  session.mouse_move(201, 200);
  session.key(' ');
  run_main(session);
  const engine::Window target = notched_in(start, 1, 200, 200);
  const std::vector<const Explorer::Wait*> at_target = waits_at(session, target);
  ASSERT_FALSE(at_target.empty()) << "the wheel after the click was not taken";
  EXPECT_EQ(differing(at_target.front()->shown, renderer_picture(1, target)), 0);
  std::lock_guard guard(session.machine().lock);
  for (int entry = 1; entry < 256; ++entry) {
    const pc::Rgb6& dac = session.machine().dac[entry];
    ASSERT_TRUE(dac.red == engine::palette[entry][0] && dac.green == engine::palette[entry][1] &&
                dac.blue == engine::palette[entry][2])
        << "entry " << entry << " is still turned";
  }
}

// One turn of the wheel with Ctrl held goes ten notches in one glide.
TEST_F(Explore, CtrlWithTheWheelGoesTenNotchesInOneGlide) {
  Explorer session;
  to_the_picture(session);
  session.mouse_move(160, 120);
  session.hold_keys(pc::ctrl_pressed);
  session.mouse_wheel(1);
  session.hold_keys(0);  // let go at once: the turn was made with it
  session.mouse_move(161, 120);
  run_main(session);
  const engine::Window target = notched_in(start, 10, 160, 120);
  EXPECT_TRUE(same(session.waits.back().window, target))
      << session.waits.back().window.xside << " for " << target.xside;
  EXPECT_EQ(differing(session.waits.back().shown, renderer_picture(1, target)), 0);
  EXPECT_EQ(waits_at(session, notched_in(start, 1, 160, 120)).size(), 0u)
      << "the glide stopped on the way";
}

// The title over each picture: its formula, its magnification against the
// formula's default window and the numbers that draw it, at each depth
// from the default window down past the doubles; the text screens none.
TEST_F(Explore, TheTitleTellsTheFormulaTheDepthAndTheNumbersAtEachDepth) {
  Diver session;
  session.retrace_ms = 50;
  to_the_window(session, on_the_boundary);
  session.dives = {{0}, {0}, {0}, {15}};
  session.then = [](Diver& diver) { diver.type("  "); };  // the report, the text screen
  run_main(session);
  const std::vector<const Explorer::Wait*> settled = settled_waits(session);
  ASSERT_GE(settled.size(), 5u);
  std::set<std::string> numbers;
  for (const Explorer::Wait* wait : settled) {
    SCOPED_TRACE(wait->title);
    const double magnification = 3.2 / engine::double_window(wait->exact).xside;
    // The window typed is drawn in its doubles, as the renderer draws it;
    // the windows explored to in doubles or by perturbation, as each needs.
    const std::string used =
        wait == settled[0]
            ? "doubles"
            : engine::numbers_in_use(engine::formula_picture(
                  1, wait->exact, small_width, small_height, false, engine::Scheme::standard));
    numbers.insert(used);
    EXPECT_EQ(wait->title, "formula a, " + magnification_text(magnification) + ", " + used);
  }
  EXPECT_EQ(numbers, (std::set<std::string>{"doubles", "perturbation at 128 bits",
                                            "perturbation at 192 bits"}));
  EXPECT_EQ(session.title(), "") << "the text screen after the report";
}

TEST(MagnificationText, ThreeFiguresUpToAThousandThenTwoInENotation) {
  const std::pair<double, const char*> cases[] = {
      {0.2, "\u00d70.2"},          {1, "\u00d71"},          {2.5, "\u00d72.5"},
      {156.25, "\u00d7156"},       {999.4, "\u00d7999"},    {999.6, "\u00d71.0e3"},
      {1.2e43, "\u00d71.2e43"},    {9.96e9, "\u00d71.0e10"}, {1.6e100, "\u00d71.6e100"},
  };
  for (const auto& [magnification, text] : cases) EXPECT_EQ(magnification_text(magnification), text);
}

// A picture that takes a while: the busy pointer from about 0.3 s on, and
// from a second on the progress figure, counting up, both gone once it is
// drawn; the picture and its key tests are every column's, as ever. Each
// key test here takes 2 ms of the machine's clock.
TEST_F(Explore, ASlowPictureShowsTheBusyPointerAndThenHowFarItHasCome) {
  struct Seen {
    pc::PointerShape pointer;
    int progress;
  };
  class Slow : public Explorer {
   public:
    std::vector<Seen> seen;
    bool watching = false;
    void key_test() override {
      Explorer::key_test();
      if (watching) seen.push_back({pointer(), progress()});
    }
    void await_input() override {
      Explorer::await_input();
      watching = true;  // the box's picture from the first wait for the mouse on
    }
  } session;
  session.key_test_ms = 2;
  to_the_picture(session);
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  session.mouse_move(300, 300);
  run_main(session);
  const engine::Window boxed = box_window(100, 120, 160, 120);
  EXPECT_EQ(differing(session.waits.back().shown, renderer_picture(1, boxed)), 0);
  // The box's picture is 640 columns, each key test 2 ms on from the last:
  // busy from the column that takes it past 300 ms, the figure from the one
  // past 1000 ms.
  int busy = 0, figures = 0, last_figure = -1;
  for (const Seen& seen : session.seen) {
    busy += seen.pointer == pc::PointerShape::busy;
    if (seen.progress < 0) continue;
    ++figures;
    EXPECT_GE(seen.progress, last_figure) << "the figure went back";
    last_figure = seen.progress;
  }
  EXPECT_NEAR(busy, width - 150, 3);
  EXPECT_NEAR(figures, width - 500, 3);
  EXPECT_NEAR(last_figure, 100, 1);
  EXPECT_EQ(session.pointer(), pc::PointerShape::cross) << "the busy pointer stayed";
  EXPECT_EQ(session.progress(), -1) << "the figure stayed";
}

// A place where most pixels take every step: around the origin, inverted,
// every point lands so far out that 256 steps do not bring it near a root.
// The title says so after the picture (the report of doubles says what it
// always did).
TEST_F(Explore, TheTitleSaysWhenAFifthOfThePixelsTookEveryStep) {
  Explorer session;
  session.key(' ');
  session.key('b');  // 640 x 480: the picture starts at the place
  session.mouse_move(10, 10);
  Recorded place;
  place.choice = 1;
  place.invflag = true;
  place.window = {"-1e-100", "2e-100", "-7.5e-101", "1.5e-100"};
  place.width = 320;
  place.height = 240;
  Doorway doorway;
  doorway.start = place;
  run_main(session, doorway);
  ASSERT_FALSE(session.waits.empty());
  EXPECT_EQ(session.waits.back().title,
            "formula a, \u00d71.6e100, doubles; 100 % of its pixels took all 256 steps "
            "(--steps raises the limit)");
}

// Where the zoom goes no further, the title says so while the beep sounds,
// and then shows the place again.
TEST_F(Explore, TheBeepAtTheEndOfTheZoomShowsInTheTitleToo) {
  class Heard : public Explorer {
   public:
    std::vector<std::string> titles_at_bells;
    void bell() override {
      titles_at_bells.push_back(title());
      Explorer::bell();
    }
  } session;
  to_the_picture(session, 'g');
  session.mouse_move(100, 240);
  session.mouse_wheel(-30);
  session.mouse_move(101, 240);
  run_main(session);
  ASSERT_FALSE(session.titles_at_bells.empty());
  for (const std::string& title : session.titles_at_bells)
    EXPECT_NE(title.find("; as far as it goes"), std::string::npos) << title;
  EXPECT_EQ(session.waits.back().title.find("as far as it goes"), std::string::npos);
}

// Ctrl with a click of the left button keeps the picture on the screen: the
// front door is given its pixels, its colours and its record, and the
// title says what the door told; without Ctrl the click is no step.
TEST_F(Explore, CtrlWithAClickKeepsThePictureOnTheScreen) {
  Explorer session;
  to_the_picture(session);
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  session.mouse_move(50, 50);
  session.hold_keys(pc::ctrl_pressed);
  session.mouse_click(pc::mouse_left);
  session.hold_keys(0);
  session.mouse_move(60, 60);
  std::vector<PictureToKeep> kept;
  std::vector<uint8_t> pixels, colors;
  Doorway doorway;
  doorway.keep = [&](const PictureToKeep& picture) -> Result<std::string> {
    kept.push_back(picture);
    pixels.assign(picture.pixels, picture.pixels + size_t(width) * height);
    colors.assign(&picture.colors[0][0], &picture.colors[0][0] + 256 * 3);
    return std::string("kept.png");
  };
  run_main(session, doorway);
  ASSERT_EQ(kept.size(), 1u);
  const engine::Window boxed = box_window(100, 120, 160, 120);
  const Recorded& place = kept[0].picture;
  EXPECT_EQ(place.choice, 1);
  EXPECT_EQ(place.width, width);
  EXPECT_EQ(place.height, height);
  EXPECT_TRUE(same(engine::double_window(engine::read_window(place.window)), boxed));
  EXPECT_EQ(differing(pixels, renderer_picture(1, boxed)), 0);
  EXPECT_TRUE(std::equal(colors.begin(), colors.end(), &engine::palette[0][0]));
  EXPECT_NE(session.waits.back().title.find("; kept as kept.png"), std::string::npos)
      << session.waits.back().title;
  EXPECT_TRUE(same(session.waits.back().window, boxed)) << "the click made a step";
}

// The front door hears of every window that the screen settles on.
TEST_F(Explore, TheFrontDoorHearsOfEachPlace) {
  Explorer session;
  to_the_picture(session);
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
  session.mouse_move(160, 120);
  session.mouse_wheel(1);
  session.mouse_move(161, 120);
  session.mouse_click(pc::mouse_right);
  session.mouse_move(0, 0);
  std::vector<engine::Window> heard;
  Doorway doorway;
  doorway.placed = [&](const Recorded& place) {
    heard.push_back(engine::double_window(engine::read_window(place.window)));
  };
  run_main(session, doorway);
  const engine::Window boxed = box_window(100, 120, 160, 120);
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_TRUE(same(heard[0], start));
  EXPECT_TRUE(same(heard[1], boxed));
  EXPECT_TRUE(same(heard[2], notched_in(boxed, 1, 160, 120)));
  EXPECT_TRUE(same(heard[3], boxed));
}

}  // namespace
