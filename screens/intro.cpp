// The intro: a Newton picture of z^4 - 1 of its own in 320 x 200, the title
// lines written over it through the standard output (which draws on the
// graphics screen on a 40 x 25 grid), colour cycling until a key, and two
// closing lines.
#include "screens/intro.h"

#include <cmath>

#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "flow/state.h"
#include "platform/pc.h"

namespace {

constexpr int intro_mode = 0x13;
constexpr int text_mode = 3;
constexpr int intro_width = 320, intro_height = 200;
constexpr int background_color = 120;

// One pixel of the picture: Newton's step 0.75 z + 1 / (4 z^3) from the
// pixel's point, coloured by its step count unless the imaginary part
// dominates at the end. The sums are written in the order the picture was
// designed with; the build forbids reordering and fused multiply-adds.
int intropixel(int col, int row) {
  double x = col * 0.025 + (-4.0);
  double y = row * 0.04 + (-4.0);
  double xx = 256.0, yy = 256.0;
  int16_t step = 0;
  for (; step < 256; ++step) {
    double sqsum = x * x + y * y;
    double denom = sqsum * sqsum * sqsum * 4.0;
    if (std::fabs(denom) < 5e-05) denom = 5e-05;
    double ytemp = 0.75 * y - (3.0 * x * x * y - y * y * y) / denom;
    x = (x * x * x - 3.0 * x * y * y) / denom + 0.75 * x;
    y = ytemp;
    if (std::fabs(xx - x) < 1e-10 && std::fabs(yy - y) < 1e-10) break;
    xx = x;
    yy = y;
  }
  if (std::fabs(y) > std::fabs(x)) return 0;
  return step % 45 + 90;
}

struct TITLE {
  int column, row;
  const char* text;
  int pause_ms;  // after the text
};

// clang-format off
const TITLE titles[] = {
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
  setmode(intro_mode);
  setpalette(&palette[0][0]);
  cls(background_color);

  for (int col = 0; col < intro_width; ++col)
    for (int row = 0; row < intro_height; ++row) plot(col, row, intropixel(col, row));

  pc::delay(1000);
  for (const TITLE& title : titles) {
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
  setmode(text_mode);
}
