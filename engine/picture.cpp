// SPDX-License-Identifier: GPL-3.0-or-later
// A formula's picture and colour rules, and the plain procedure: the scan
// column by column, the start point of each pixel, the optional inversion,
// the iteration to convergence and the colour, one pixel after another,
// with the sink's answer after each column, for pictures in doubles (deep
// ones are perturbed, engine/perturbed_picture.h). Every faster way of
// drawing a picture (engine/draw.cpp) is tested against this one.
#include "engine/picture.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/formulas.h"
#include "engine/inversion.h"
#include "engine/pixel.h"

namespace engine {
namespace {

// IEEE 754 arithmetic is what makes a pixel that leaves the double range
// harmless: it runs on as infinities and NaNs, every comparison with a NaN
// fails, and no such value is ever converted to an integer.
static_assert(std::numeric_limits<double>::is_iec559);

template <class F>
Tally plain_picture(const Picture& picture, ColumnSink sink) {
  const ColorRule rule = picture.own_colors != nullptr
                             ? picture.own_colors
                             : formula_color_rule(picture.choice, picture.scheme);
  std::vector<int> colors(size_t(picture.rows > 0 ? picture.rows : 0));
  Tally tally;
  for (int col = 0; col < picture.columns; ++col) {
    for (int row = 0; row < picture.rows; ++row) {
      double x = col * picture.deltax + picture.xcorner;
      double y = row * picture.deltay + picture.ycorner;
      if (picture.inversion) invert(x, y);
      const Pixel pixel = iterate<F>(x, y, picture.steps);
      tally.unconverged += pixel.step == unconverged_step;
      colors[size_t(row)] = rule(pixel.step, pixel.x, pixel.y);
    }
    tally.pixels += picture.rows;
    if (!sink.column(sink.context, col, colors.data(), picture.rows)) break;
  }
  return tally;
}

using PlainPicture = Tally (*)(const Picture&, ColumnSink);

template <class... F>
constexpr std::array<PlainPicture, sizeof...(F)> plain_pictures(FormulaList<F...>) {
  return {&plain_picture<F>...};
}

template <class... F>
constexpr std::array<std::array<ColorRule, 2>, sizeof...(F)> color_rules(FormulaList<F...>) {
  return {{{&formula_color<F, false>, &formula_color<F, true>}...}};
}

constexpr auto plain = plain_pictures(CatalogueFormulas{});
constexpr auto rules = color_rules(CatalogueFormulas{});

}  // namespace

Tally draw_doubles_plain(const Picture& picture, ColumnSink sink) {
  return plain[size_t(picture.choice - 1)](picture, sink);
}

ColorRule formula_color_rule(int choice, Scheme scheme) {
  return rules[size_t(choice - 1)][scheme == Scheme::level_decomposition ? 1 : 0];
}

Picture formula_picture(int choice, double xcorner, double xside, double ycorner, double yside,
                        int columns, int rows, bool inversion, Scheme scheme) {
  Picture picture;
  picture.choice = choice;
  picture.xcorner = xcorner;
  picture.deltax = xside / columns;
  picture.ycorner = ycorner;
  picture.deltay = yside / rows;
  picture.columns = columns;
  picture.rows = rows;
  picture.inversion = inversion;
  picture.scheme = scheme;
  picture.own_colors = nullptr;
  picture.precision = Precision::doubles;
  picture.window = wide_window({xcorner, xside, ycorner, yside});
  return picture;
}

Picture formula_picture(int choice, const WideWindow& window, int columns, int rows, bool inversion,
                        Scheme scheme) {
  const Window w = double_window(window);
  Picture picture = formula_picture(choice, w.xcorner, w.xside, w.ycorner, w.yside, columns, rows,
                                    inversion, scheme);
  picture.window = window;
  picture.precision = precision_needed(window, columns, rows);
  return picture;
}

}  // namespace engine
