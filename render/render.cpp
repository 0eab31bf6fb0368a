// SPDX-License-Identifier: GPL-3.0-or-later
// The render procedure shared by the 24 renderers, and the tune.
//
// A renderer is its formula's picture of the window over the whole screen,
// drawn by the engine (engine/picture.h) column by column into plot; after
// each column the screen's sink tests for a key and stops the picture when
// one is waiting, and then gives a slow picture its signs (render/slowness.h);
// the tune ends it. A window deeper than the doubles can draw is drawn the
// same way by perturbation. Every picture makes at most the run's
// step limit of updates a pixel (state.steps). The picture and what it found
// of its pixels are left in state.shown and state.tally, and the window's
// title tells of them (render/title.h).
#include "render/render.h"

#include <iterator>

#include "core/state.h"
#include "core/tune.h"
#include "display/framebuffer.h"
#include "engine/catalogue.h"
#include "platform/pc.h"
#include "render/slowness.h"
#include "render/title.h"

namespace {

// The renderers in catalogue order.
constexpr Renderer renderers[] = {
    compthird,    compfourth,  compfifth,  compsixth,   compseventh, compeighth,
    compninth,    realthird,   realfourth, realfifth,   realsixth,   realseventh,
    realeighth,   realninth,   vrealthird, vrealfourth, vrealfifth,  vrealsixth,
    vrealseventh, vrealeighth, vrealninth, bonusfourth, bonussixth,  bonuseighth,
};
static_assert(std::size(renderers) == engine::formula_count);

bool plot_column(void*, int col, const int* colors, int rows) {
  for (int row = 0; row < rows; ++row) plot(col, row, colors[row]);
  return true;
}

bool plot_column_until_key(void* context, int col, const int* colors, int rows) {
  plot_column(context, col, colors, rows);
  return !pc::kbhit();
}

// The screen's sink with the key test, and after it the signs of a slow
// picture.
struct ShownPicture {
  SlowPicture slow;
  int columns;
};

bool plot_column_shown(void* context, int col, const int* colors, int rows) {
  const bool go_on = plot_column_until_key(context, col, colors, rows);
  auto& shown = *static_cast<ShownPicture*>(context);
  shown.slow.reached(col + 1, shown.columns);
  return go_on;
}

void draw_on_screen(const engine::Picture& picture) {
  state.shown = picture;
  state.tally = {};
  show_place();
  {
    ShownPicture shown{{}, picture.columns};
    state.tally = engine::draw_picture(picture, {plot_column_shown, &shown});
  }
  show_place();
  music();
}

// Formula `choice`'s picture of the plane window `plane` (its four doubles,
// or a window of any depth) over the whole screen, with the program's inversion,
// colours and threads.
template <class... Plane>
engine::Picture picture_on_screen(int choice, const Plane&... plane) {
  engine::Picture picture =
      engine::formula_picture(choice, plane..., state.xres, state.yres, state.invflag != 0,
                              engine::scheme_of(state.colorflag));
  picture.threads = state.render_threads;
  picture.steps = state.steps;
  return picture;
}

}  // namespace

engine::ColumnSink plot_sink(KeyTest key_test) {
  return {key_test == KeyTest::after_each_column ? plot_column_until_key : plot_column, nullptr};
}

Renderer renderer_of(int choice) { return renderers[choice - 1]; }

engine::Picture screen_picture(int choice, const engine::WideWindow& window) {
  return picture_on_screen(choice, window);
}

void draw_formula(int choice, double xcorner, double xside, double ycorner, double yside) {
  draw_on_screen(picture_on_screen(choice, xcorner, xside, ycorner, yside));
}

void draw_window(int choice, const engine::WideWindow& window) {
  draw_on_screen(screen_picture(choice, window));
}

void music() { play_tune(); }
