// Exploring a picture with the mouse, through the whole program as a user
// drives it: a box becomes the window, computed exactly, and its picture is
// the renderer's at that window; the band leaves no trace; back and forward
// give the pictures that were there; the wheel glides to its target through
// frames and ends on it exactly; a pan follows the pointer; the limits hold
// and a zoom stops with a beep before the doubles run out; the report and the
// save show the window explored to.
#include "flow/explore.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/picture.h"
#include "engine/zoom.h"
#include "flow/program.h"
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

// What the program showed each time it waited for the user: the screen
// that the display shows, and the window in force.
class Explorer : public Session {
 public:
  struct Wait {
    std::vector<uint8_t> shown;
    engine::Window window;
    int bells;
  };
  std::vector<Wait> waits;

  void await_key() override {
    note();
    Session::await_key();
  }
  void await_input() override {
    note();
    Session::await_input();
  }

 private:
  void note() {
    std::vector<uint8_t> shown;
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) shown.push_back(shown_pixel(col, row));
    waits.push_back({shown, {state.xcorner, state.xside, state.ycorner, state.yside}, bells()});
  }
};

int run_main(Session& session) {
  char name[] = "vortalis";
  char* argv[] = {name, nullptr};
  return session.run([&] { return run_program(1, argv); });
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
  session.mouse_press(pc::mouse_right);  // back
  session.mouse_release(pc::mouse_right);
  session.mouse_press(pc::mouse_forward);
  session.mouse_release(pc::mouse_forward);
  session.mouse_press(pc::mouse_back);
  session.mouse_release(pc::mouse_back);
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

TEST_F(Explore, TheWheelGlidesThroughFramesAndEndsOnItsTargetExactly) {
  Explorer session;
  to_the_picture(session);
  session.mouse_move(160, 120);
  session.mouse_wheel(2);  // two notches in around the pointer
  session.mouse_move(161, 120);
  run_main(session);
  // The target: the sides times 0.8 twice, the point under the pointer kept.
  engine::Window target = start;
  for (int notch = 0; notch < 2; ++notch) {
    const double px = 160 * (target.xside / width) + target.xcorner;
    const double py = 120 * (target.yside / height) + target.ycorner;
    target.xside *= 0.8;
    target.yside *= 0.8;
    target.xcorner = px - 160 * (target.xside / width);
    target.ycorner = py - 120 * (target.yside / height);
  }
  const Explorer::Wait& after = session.waits.back();
  EXPECT_TRUE(same(after.window, target));
  EXPECT_EQ(differing(after.shown, renderer_picture(1, target)), 0);
  EXPECT_GE(session.retraces(), 8) << "a glide of frames, each shown at a retrace";
  EXPECT_EQ(session.machine().display_start, 0u) << "the last frame is on the screen plot draws on";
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
    if (shift) session.shift(true);
    session.mouse_drag(shift ? pc::mouse_left : pc::mouse_middle, 300, 200, 260, 230, 3);
    if (shift) session.shift(false);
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

TEST_F(Explore, ZoomingOutStaysWithinTheLimitsAndZoomingInStopsWithABeep) {
  {
    Explorer session;
    to_the_picture(session);
    session.mouse_move(600, 40);
    session.mouse_wheel(-30);
    session.mouse_move(601, 40);
    run_main(session);
    const engine::Window out = session.waits.back().window;
    EXPECT_LE(std::fabs(out.xcorner), 8.0);
    EXPECT_LE(std::fabs(out.xside), 16.0);
    EXPECT_LE(std::fabs(out.ycorner), 6.0);
    EXPECT_LE(std::fabs(out.yside), 12.0);
  }
  Explorer session;
  to_the_picture(session);
  session.mouse_move(321, 243);
  for (int k = 0; k < 40; ++k) session.mouse_wheel(5);
  session.mouse_move(322, 243);
  run_main(session);
  const Explorer::Wait& in = session.waits.back();
  EXPECT_GT(in.bells, 0) << "the zoom that the doubles cannot take beeps";
  EXPECT_LT(engine::first_repeated_start(in.window.xcorner, in.window.xside, width), 0);
  EXPECT_LT(engine::first_repeated_start(in.window.ycorner, in.window.yside, height), 0);
  EXPECT_LT(std::fabs(in.window.xside), 1e-10) << "it went as deep as the doubles allow";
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

}  // namespace
