// SPDX-License-Identifier: GPL-3.0-or-later
// The intro: a Newton picture of z^4 - 1 of its own in 320 x 200, the title
// lines written over it through the standard output (which draws on the
// graphics screen on a 40 x 25 grid), colour cycling until a key, and two
// closing lines.
#include "screens/intro.h"

#include <cmath>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/picture.h"
#include "platform/pc.h"
#include "render/render.h"

namespace {

constexpr int intro_width = 320, intro_height = 200;

// Newton's step 0.75 z + 1 / (4 z^3) is the fourth-order standard formula's
// own update; the intro colours its outcome its own way: black where the
// imaginary part dominates at the end, else bands of 45 by step count.
// It runs on the renderer's worker threads, so it depends on its arguments alone.
int intro_color(int step, double x, double y) {
  if (std::fabs(y) > std::fabs(x)) return 0;
  return step % 45 + 90;
}

constexpr int fourth_order = 2;

struct Title {
  int column, row;
  const char* text;
  int pause_ms;  // after the text
};

// clang-format off
const Title titles[] = {
  // column row  text                      pause
  {14,  2, "VORTALIS  \x9D  by",                0},
  {14,  4, "Quistorm",                       2000},
  {17,  7, "featuring",                      2000},
  {20, 18, "VGA",                            2000},
  {16, 19, "SVGA (VESA)",                    2000},
  {16, 20, "GIF  Saving",                    2000},
  {15, 21, "Color cycling",                     0},
  {14, 24, "{Press any key}",                   0},
};
// clang-format on

void say(int column, int row, const char* text) {
  pc::gotoxy(column, row);
  pc::printf("%s", text);
}

}  // namespace

void intro() {
  setmode(pc::bios_mode_vga);
  setpalette(&engine::palette[0][0]);
  cls(background_color);

  // Drawn whole: nothing stops the intro's picture early.
  const engine::Picture picture{.choice = fourth_order,
                                .xcorner = -4.0,
                                .deltax = 0.025,
                                .ycorner = -4.0,
                                .deltay = 0.04,
                                .columns = intro_width,
                                .rows = intro_height,
                                .inversion = false,
                                .scheme = engine::Scheme::standard,
                                .own_colors = intro_color,
                                .threads = state.render_threads};
  engine::draw_picture(picture, plot_sink(KeyTest::none));

  pc::delay(1000);
  for (const Title& title : titles) {
    say(title.column, title.row, title.text);
    if (title.pause_ms > 0) pc::delay(title.pause_ms);
  }

  cycle();
  // The key that stopped the cycling is the intro's own; a function key's
  // second code goes with it, so that neither reaches the mode menu.
  if (pc::getch() == 0) pc::getch();

  say(14, 23, "Hope you have a");
  say(14, 24, "coprocessor :-)");
  pc::delay(1000);
  setmode(pc::bios_mode_text);
}
