// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/linework.h"

#include <array>
#include <bit>
#include <utility>

#include "engine/big_pixel.h"
#include "engine/formulas.h"
#include "engine/inversion.h"
#include "engine/pixel.h"
#include "engine/wide_pixel.h"

namespace engine {
namespace {

// The colours of a line's outcomes, `count` of them.
using ColorLoop = void (*)(const Picture& picture, const KernelSet& kernels, LineScratch& line,
                           int count, int* colors);

void own_rule_colors(const Picture& picture, const KernelSet&, LineScratch& line, int count,
                     int* colors) {
  const ColorRule rule = picture.own_colors;
  for (int i = 0; i < count; ++i) colors[i] = rule(line.step[i], line.last_x[i], line.last_y[i]);
}

// A formula's own rule, the same function inlined into the loop. Under
// level decomposition the boxes' divisions are made for the whole line
// first, on the lanes.
template <class F, bool level_decomposition>
void formula_colors(const Picture&, const KernelSet& kernels, LineScratch& line, int count,
                    int* colors) {
  const int* step = line.step.data();
  const double* x = line.last_x.data();
  const double* y = line.last_y.data();
  if constexpr (!level_decomposition) {
    for (int i = 0; i < count; ++i) colors[i] = formula_color<F, false>(step[i], x[i], y[i]);
  } else {
    double* qx = line.quotient_x.data();
    double* qy = line.quotient_y.data();
    kernels.divide(x, count, level_turn, qx);
    kernels.divide(y, count, level_turn, qy);
    for (int i = 0; i < count; ++i) colors[i] = level_color<F>(step[i], x[i], y[i], qx[i], qy[i]);
  }
}

template <class... F>
constexpr std::array<std::array<ColorLoop, 2>, sizeof...(F)> formula_color_loops(
    FormulaList<F...>) {
  return {{{&formula_colors<F, false>, &formula_colors<F, true>}...}};
}

constexpr auto color_loops = formula_color_loops(CatalogueFormulas{});

ColorLoop color_loop_of(const Picture& picture) {
  if (picture.own_colors != nullptr) return own_rule_colors;
  return color_loops[size_t(picture.choice - 1)]
                    [picture.scheme == Scheme::level_decomposition ? 1 : 0];
}

// The pixels of a line's outcomes that took every step without converging.
int unconverged(const LineScratch& line, int count) {
  int found = 0;
  for (int i = 0; i < count; ++i) found += line.step[size_t(i)] == unconverged_step;
  return found;
}

// The line's start points in (xs, ys), moved by the inversion when it is
// on, iterated and coloured; the pixels that took every step.
int finish_line(const Picture& picture, const KernelSet& kernels, const double* xs,
                 const double* ys, int count, LineScratch& line, int* colors) {
  if (picture.inversion) {
    double* x = line.start_x.data();
    double* y = line.start_y.data();
    for (int i = 0; i < count; ++i) {
      x[i] = xs[i];
      y[i] = ys[i];
      invert(x[i], y[i]);
    }
    xs = x;
    ys = y;
  }
  kernels.formulas[size_t(picture.choice - 1)](xs, ys, count, picture.steps, line.step.data(),
                                               line.last_x.data(), line.last_y.data());
  color_loop_of(picture)(picture, kernels, line, count, colors);
  return unconverged(line, count);
}

// ---- Lines in the wider types ---------------------------------------------------

// The colours of a line's outcomes in n doubles.
using WideColorLoop = void (*)(const Picture& picture, const LineScratch& line, int count,
                               int* colors);

template <int n>
Expansion<double, n> part_by_part(const std::vector<double>& parts, int stride, int i) {
  Expansion<double, n> v;
  for (int k = 0; k < n; ++k) v.part[k] = parts[size_t(k * stride + i)];
  return v;
}

template <class F, bool level_decomposition, int n>
void wide_formula_colors(const Picture&, const LineScratch& line, int count, int* colors) {
  const int stride = padded(count);
  for (int i = 0; i < count; ++i)
    colors[i] = formula_color<F, level_decomposition>(line.step[size_t(i)],
                                                      part_by_part<n>(line.wide_last_x, stride, i),
                                                      part_by_part<n>(line.wide_last_y, stride, i));
}

void wide_own_rule_colors(const Picture& picture, const LineScratch& line, int count, int* colors) {
  for (int i = 0; i < count; ++i)
    colors[i] = picture.own_colors(line.step[size_t(i)], line.wide_last_x[size_t(i)],
                                   line.wide_last_y[size_t(i)]);
}

template <int n, class... F>
constexpr std::array<std::array<WideColorLoop, 2>, sizeof...(F)> wide_color_loops(
    FormulaList<F...>) {
  return {{{&wide_formula_colors<F, false, n>, &wide_formula_colors<F, true, n>}...}};
}

constexpr std::array<std::array<std::array<WideColorLoop, 2>, formula_count>, 3>
    wide_color_loops_by_parts = {wide_color_loops<2>(CatalogueFormulas{}),
                                 wide_color_loops<3>(CatalogueFormulas{}),
                                 wide_color_loops<4>(CatalogueFormulas{})};

// A line of `count` pixels in n doubles, pixel i starting at start(i):
// the starts, moved by the inversion when it is on, put part by part,
// iterated on the kernels' lanes (one at a time where they have no wide
// ones) and coloured; the pixels that took every step.
template <int n, class Start>
int finish_wide_line(const Picture& picture, const KernelSet& kernels, int count,
                      const Start& start, LineScratch& line, int* colors) {
  line.fit_wide(count);
  const int stride = padded(count);
  for (int i = 0; i < count; ++i) {
    auto [x, y] = start(i);
    if (picture.inversion) invert(x, y);
    for (int k = 0; k < n; ++k) {
      line.wide_start_x[size_t(k * stride + i)] = x.part[k];
      line.wide_start_y[size_t(k * stride + i)] = y.part[k];
    }
  }
  const WideKernelSet& wide = kernels.wide != nullptr ? *kernels.wide : *pixel_kernels().wide;
  wide.formulas[size_t(n - 2)][size_t(picture.choice - 1)](
      line.wide_start_x.data(), line.wide_start_y.data(), count, stride, picture.steps,
      line.step.data(), line.wide_last_x.data(), line.wide_last_y.data());
  const WideColorLoop colors_of =
      picture.own_colors != nullptr
          ? wide_own_rule_colors
          : wide_color_loops_by_parts[size_t(n - 2)][size_t(picture.choice - 1)]
                                     [picture.scheme == Scheme::level_decomposition ? 1 : 0];
  colors_of(picture, line, count, colors);
  return unconverged(line, count);
}

template <int n>
int wide_column(const Picture& picture, const KernelSet& kernels, int col, LineScratch& line,
                 int* colors) {
  const WideWindow& w = picture.window;
  const Expansion<double, n> x = wide_axis<n>(w.xcorner, w.xside, picture.columns).at(col);
  const WideAxis<n> rows = wide_axis<n>(w.ycorner, w.yside, picture.rows);
  return finish_wide_line<n>(
      picture, kernels, picture.rows,
      [&](int row) {
        return std::pair{x, rows.at(row)};
      },
      line, colors);
}

template <int n>
int wide_row(const Picture& picture, const KernelSet& kernels, int row, int first, int count,
              LineScratch& line, int* colors) {
  const WideWindow& w = picture.window;
  const WideAxis<n> columns = wide_axis<n>(w.xcorner, w.xside, picture.columns);
  const Expansion<double, n> y = wide_axis<n>(w.ycorner, w.yside, picture.rows).at(row);
  return finish_wide_line<n>(
      picture, kernels, count,
      [&](int i) {
        return std::pair{columns.at(first + i), y};
      },
      line, colors);
}

// ---- Lines in BigFloat ------------------------------------------------------------

// A line of `count` pixels one at a time in BigFloat at the bits the picture
// needs, pixel i starting at (x.at(x_first + i · x_step), y.at(y_first +
// i · y_step)).
struct BigLine {
  int x_first, x_step, y_first, y_step, count;
};

// The pixels that took every step.
int big_float_line(const Picture& picture, const BigLine& line, int* colors) {
  const int bits = big_float_bits(picture.window, picture.columns, picture.rows);
  const WideWindow& w = picture.window;
  const BigAxis x = big_axis(w.xcorner, w.xside, picture.columns, bits);
  const BigAxis y = big_axis(w.ycorner, w.yside, picture.rows, bits);
  const InversionTerms<BigFloat>& inversion = big_inversion_terms(bits);
  const BigFloatColor color = big_float_color_of(picture.choice);
  const PixelRules rules = pixel_rules(picture);
  int unconverged = 0;
  for (int i = 0; i < line.count; ++i) {
    const ColoredPixel pixel = color(rules, x.at(line.x_first + i * line.x_step),
                                     y.at(line.y_first + i * line.y_step), inversion);
    colors[i] = pixel.color;
    unconverged += pixel.step == unconverged_step;
  }
  return unconverged;
}

}  // namespace

const double* LineStarts::along(int line_first, int line_count, double delta, double corner) {
  const uint64_t delta_now = std::bit_cast<uint64_t>(delta);
  const uint64_t corner_now = std::bit_cast<uint64_t>(corner);
  if (line_first != first || line_count != count || delta_now != delta_bits ||
      corner_now != corner_bits) {
    // The padding lanes start from 0 and are never read back.
    values.assign(size_t(padded(line_count)), 0.0);
    for (int i = 0; i < line_count; ++i) values[size_t(i)] = (line_first + i) * delta + corner;
    first = line_first;
    count = line_count;
    delta_bits = delta_now;
    corner_bits = corner_now;
  }
  return values.data();
}

void LineScratch::fit_wide(int count) {
  fit(count);
  // Four parts' room; the padding lanes start from 0 and are never read back.
  const size_t size = size_t(4 * padded(count));
  for (std::vector<double>* array : {&wide_start_x, &wide_start_y, &wide_last_x, &wide_last_y})
    if (array->size() != size) array->assign(size, 0.0);
}

void LineScratch::fit(int count) {
  const size_t size = size_t(padded(count));
  if (step.size() >= size) return;
  for (std::vector<double>* array :
       {&start_x, &start_y, &last_x, &last_y, &quotient_x, &quotient_y})
    array->assign(size, 0.0);
  step.assign(size, 0);
}

int compute_column(const Picture& picture, const KernelSet& kernels, int col, LineScratch& scratch,
                   int* colors) {
  switch (picture.precision) {
    case Precision::doubles:
      break;
    case Precision::two_doubles:
      return wide_column<2>(picture, kernels, col, scratch, colors);
    case Precision::three_doubles:
      return wide_column<3>(picture, kernels, col, scratch, colors);
    case Precision::four_doubles:
      return wide_column<4>(picture, kernels, col, scratch, colors);
    case Precision::big_float:
      return big_float_line(picture, {col, 0, 0, 1, picture.rows}, colors);
  }
  const int rows = picture.rows;
  scratch.fit(rows);
  const double x = col * picture.deltax + picture.xcorner;
  double* xs = scratch.start_x.data();
  for (int row = 0; row < rows; ++row) xs[row] = x;
  const double* ys = scratch.starts.along(0, rows, picture.deltay, picture.ycorner);
  return finish_line(picture, kernels, xs, ys, rows, scratch, colors);
}

int compute_row(const Picture& picture, const KernelSet& kernels, int row, int first, int count,
                LineScratch& scratch, int* colors) {
  switch (picture.precision) {
    case Precision::doubles:
      break;
    case Precision::two_doubles:
      return wide_row<2>(picture, kernels, row, first, count, scratch, colors);
    case Precision::three_doubles:
      return wide_row<3>(picture, kernels, row, first, count, scratch, colors);
    case Precision::four_doubles:
      return wide_row<4>(picture, kernels, row, first, count, scratch, colors);
    case Precision::big_float:
      return big_float_line(picture, {first, 1, row, 0, count}, colors);
  }
  scratch.fit(count);
  const double y = row * picture.deltay + picture.ycorner;
  double* ys = scratch.start_y.data();
  for (int i = 0; i < count; ++i) ys[i] = y;
  const double* xs = scratch.starts.along(first, count, picture.deltax, picture.xcorner);
  return finish_line(picture, kernels, xs, ys, count, scratch, colors);
}

}  // namespace engine
