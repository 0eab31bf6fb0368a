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
#include <iterator>
#include <limits>
#include <vector>

#include "core/catalogue.h"
#include "core/state.h"
#include "core/tune.h"
#include "display/framebuffer.h"
#include "platform/pc.h"
#include "render/formulas.h"
#include "render/picture.h"
#include "render/pixel.h"

namespace {

using render::CatalogueFormulas;
using render::FormulaList;

// IEEE 754 arithmetic is what makes a pixel that leaves the double range
// harmless: it runs on as infinities and NaNs, every comparison with a NaN
// fails, and no such value is ever converted to an integer.
static_assert(std::numeric_limits<double>::is_iec559);

// The straightforward procedure: one pixel after another.
template <class F>
void plain_picture(const Picture& picture, ColumnSink sink) {
  const ColorRule rule = picture.own_colors != nullptr
                             ? picture.own_colors
                             : formula_color_rule(picture.choice, picture.level_decomposition);
  std::vector<int> colors(size_t(picture.rows > 0 ? picture.rows : 0));
  for (int col = 0; col < picture.columns; ++col) {
    for (int row = 0; row < picture.rows; ++row) {
      double x = col * picture.deltax + picture.xcorner;
      double y = row * picture.deltay + picture.ycorner;
      if (picture.inversion) invert(x, y);
      const render::Pixel pixel = render::iterate<F>(x, y);
      colors[size_t(row)] = rule(pixel.step, pixel.x, pixel.y);
    }
    sink.column(sink.context, col, colors.data(), picture.rows);
    if (picture.stop_on_key && pc::kbhit()) break;
  }
}

using PlainPicture = void (*)(const Picture&, ColumnSink);

template <class... F>
constexpr std::array<PlainPicture, sizeof...(F)> plain_pictures(FormulaList<F...>) {
  return {&plain_picture<F>...};
}

template <class... F>
constexpr std::array<std::array<ColorRule, 2>, sizeof...(F)> color_rules(FormulaList<F...>) {
  return {{{&render::formula_color<F, false>, &render::formula_color<F, true>}...}};
}

constexpr auto plain = plain_pictures(CatalogueFormulas{});
constexpr auto rules = color_rules(CatalogueFormulas{});

constexpr int level_decomposition = 2;  // state.colorflag

// Half a turn, a little short of pi: the images' angles come out of this
// constant, not out of pi.
constexpr double half_turn = 3.14159265358;

// The renderers in catalogue order.
constexpr Renderer renderers[] = {
    compthird,    compfourth,  compfifth,  compsixth,   compseventh, compeighth,
    compninth,    realthird,   realfourth, realfifth,   realsixth,   realseventh,
    realeighth,   realninth,   vrealthird, vrealfourth, vrealfifth,  vrealsixth,
    vrealseventh, vrealeighth, vrealninth, bonusfourth, bonussixth,  bonuseighth,
};
static_assert(std::size(renderers) == formula_count);

void plot_column(void*, int col, const int* colors, int rows) {
  for (int row = 0; row < rows; ++row) plot(col, row, colors[row]);
}

}  // namespace

void draw_picture_plain(const Picture& picture, ColumnSink sink) {
  plain[size_t(picture.choice - 1)](picture, sink);
}

ColumnSink plot_sink() { return {plot_column, nullptr}; }

Renderer renderer_of(int choice) { return renderers[choice - 1]; }

ColorRule formula_color_rule(int choice, bool level_decomposition) {
  return rules[size_t(choice - 1)][level_decomposition ? 1 : 0];
}

Picture formula_picture(int choice, double xcorner, double xside, double ycorner, double yside,
                        int columns, int rows, bool inversion, bool level_decomposition,
                        bool stop_on_key) {
  Picture picture;
  picture.choice = choice;
  picture.xcorner = xcorner;
  picture.deltax = xside / columns;
  picture.ycorner = ycorner;
  picture.deltay = yside / rows;
  picture.columns = columns;
  picture.rows = rows;
  picture.inversion = inversion;
  picture.level_decomposition = level_decomposition;
  picture.own_colors = nullptr;
  picture.stop_on_key = stop_on_key;
  return picture;
}

void draw_formula(int choice, double xcorner, double xside, double ycorner, double yside) {
  draw_picture(formula_picture(choice, xcorner, xside, ycorner, yside, state.xres, state.yres,
                               state.invflag != 0, state.colorflag == level_decomposition, true),
               plot_sink());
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

void music() { play_tune(); }
