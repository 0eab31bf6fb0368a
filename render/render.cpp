// The render procedure shared by the 24 renderers, the inversion mapping and
// the tune.
//
// A renderer is its formula: the update step, the colour rule and the level
// offsets (render/formulas.h). Everything else is this one procedure: the
// scan column by column, the start point of each pixel, the optional
// inversion, the iteration to convergence, the colour, plot, the key test
// after each column and the tune at the end.
#include "render/render.h"

#include <array>
#include <cmath>
#include <limits>

#include "display/framebuffer.h"
#include "flow/state.h"
#include "platform/pc.h"
#include "render/formulas.h"
#include "render/picture.h"
#include "render/pixel.h"

namespace {

using render::catalogueformulas;
using render::formulalist;

// IEEE 754 arithmetic is what makes a pixel that leaves the double range
// harmless: it runs on as infinities and NaNs, every comparison with a NaN
// fails, and no such value is ever converted to an integer.
static_assert(std::numeric_limits<double>::is_iec559);

// The straightforward procedure: one pixel after another.
template <class F>
void plainpicture(const PICTURE& picture) {
  for (int col = 0; col < picture.columns; ++col) {
    for (int row = 0; row < picture.rows; ++row) {
      double x = col * picture.deltax + picture.xcorner;
      double y = row * picture.deltay + picture.ycorner;
      if (picture.inversion) invert(x, y);
      const render::PIXEL pixel = render::iterate<F>(x, y);
      plot(col, row, picture.colour(pixel.step, pixel.x, pixel.y));
    }
    if (picture.stoponkey && pc::kbhit()) break;
  }
}

using PLAINPICTURE = void (*)(const PICTURE&);

template <class... F>
constexpr std::array<PLAINPICTURE, sizeof...(F)> plainpictures(formulalist<F...>) {
  return {&plainpicture<F>...};
}

template <class... F>
constexpr std::array<std::array<COLOURRULE, 2>, sizeof...(F)> colourrules(formulalist<F...>) {
  return {{{&render::formulacolour<F, false>, &render::formulacolour<F, true>}...}};
}

constexpr auto plain = plainpictures(catalogueformulas{});
constexpr auto rules = colourrules(catalogueformulas{});

constexpr int level_decomposition = 2;  // state.colorflag

// The tune: four notes, 100 ms each, then silence.
constexpr int tune_hz[] = {220, 277, 329, 440};
constexpr int note_ms = 100;

// Half a turn as the original wrote it, a little short of pi.
constexpr double half_turn = 3.14159265358;

}  // namespace

void drawpictureplain(const PICTURE& picture) { plain[picture.choice - 1](picture); }

COLOURRULE formulacolourrule(int choice, bool leveldecomposition) {
  return rules[choice - 1][leveldecomposition ? 1 : 0];
}

PICTURE formulapicture(int choice, double xcorner, double xside, double ycorner, double yside,
                       int columns, int rows, bool inversion, bool leveldecomposition,
                       bool stoponkey) {
  PICTURE picture;
  picture.choice = choice;
  picture.xcorner = xcorner;
  picture.deltax = xside / columns;
  picture.ycorner = ycorner;
  picture.deltay = yside / rows;
  picture.columns = columns;
  picture.rows = rows;
  picture.inversion = inversion;
  picture.colour = formulacolourrule(choice, leveldecomposition);
  picture.stoponkey = stoponkey;
  return picture;
}

void drawformula(int choice, double xcorner, double xside, double ycorner, double yside) {
  drawpicture(formulapicture(choice, xcorner, xside, ycorner, yside, state.xres, state.yres,
                             state.invflag != 0, state.colorflag == level_decomposition, true));
  music();
}

// The image lies at distance 1/|z|; its angle comes from acos of |x|/|z| and
// the quadrant correction below, which mirrors the right half plane in the
// real axis and sends both sides of each axis to its positive side.
void invert(double& x, double& y) {
  const double xx = x, yy = y;
  double modulus = std::sqrt(xx * xx + yy * yy);
  double theta = std::acos(std::fabs(xx) / modulus);
  if (xx > 0 && yy < 0) {
    // unchanged
  } else if (xx < 0 && yy > 0) {
    theta = half_turn - theta;
  } else if (xx < 0 && yy < 0) {
    theta = half_turn + theta;
  } else if (xx > 0 && yy > 0) {
    theta = 2 * half_turn - theta;
  }
  modulus = 1 / modulus;
  x = std::cos(theta) * modulus;
  y = std::sin(theta) * modulus;
}

void music() {
  for (int frequency_hz : tune_hz) {
    pc::sound(frequency_hz);
    pc::delay(note_ms);
  }
  pc::nosound();
}
