// The plain render procedure into a column sink: column by column, each
// pixel from its start point, the inversion, the iteration and the colour
// rule, as render.cpp draws through plot.
#include "cli/standin_columns.h"
#include <array>
#include <vector>
#include "render/formulas.h"
#include "render/pixel.h"
#include "render/render.h"
namespace {
template <class F>
void plaincolumns(const PICTURE& picture, COLUMNSINK sink) {
  std::vector<int> colours(size_t(picture.rows));
  for (int col = 0; col < picture.columns; ++col) {
    for (int row = 0; row < picture.rows; ++row) {
      double x = col * picture.deltax + picture.xcorner;
      double y = row * picture.deltay + picture.ycorner;
      if (picture.inversion) invert(x, y);
      const render::PIXEL pixel = render::iterate<F>(x, y);
      colours[size_t(row)] = picture.colour(pixel.step, pixel.x, pixel.y);
    }
    sink.column(sink.context, col, colours.data());
  }
}
using FN = void (*)(const PICTURE&, COLUMNSINK);
template <class... F>
constexpr std::array<FN, sizeof...(F)> table(render::formulalist<F...>) { return {&plaincolumns<F>...}; }
constexpr auto fns = table(render::catalogueformulas{});
}
void drawpicture(const PICTURE& picture, COLUMNSINK sink) { fns[size_t(picture.choice - 1)](picture, sink); }
