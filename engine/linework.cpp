// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/linework.h"

#include <array>
#include <bit>

#include "engine/formulas.h"
#include "engine/inversion.h"
#include "engine/pixel.h"

namespace engine {
namespace {

// The colours of a line's outcomes, `count` of them.
using ColorLoop = void (*)(const Picture& picture, const KernelSet& kernels, LineScratch& line,
                           int count, int* colors);

// Calls through the picture's pointer for every pixel and makes no lane divisions, so the kernels
// stay unused; the parameter is there to match ColorLoop.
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
    // The division runs in whole vectors, so it reads and writes past count up to the vector
    // width: 5 pixels on four lanes touch 8 elements. The padding given by fit makes room for
    // that.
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

// Indexed by choice - 1, as kernels.formulas is; both are built from CatalogueFormulas, so a
// formula's colours and its iteration cannot fall out of step.
constexpr auto color_loops = formula_color_loops(CatalogueFormulas{});

// A rule of the picture's own wins over both the formula's rule and the scheme. Otherwise choice
// must be a valid formula number, counted from 1, as the index is not checked.
ColorLoop color_loop_of(const Picture& picture) {
  if (picture.own_colors != nullptr) return own_rule_colors;
  return color_loops[size_t(picture.choice - 1)]
                    [picture.scheme == Scheme::level_decomposition ? 1 : 0];
}

// The pixels of a line's outcomes that took every step without converging.
int unconverged(const LineScratch& line, int count) {
  int found = 0;
  // The kernels leave 256 for a pixel that ran out of steps, whatever picture.steps is, so the
  // comparison is with that constant and not with the limit.
  for (int i = 0; i < count; ++i) found += line.step[size_t(i)] == unconverged_step;
  return found;
}

// The line's start points in (xs, ys), moved by the inversion when it is
// on, iterated and coloured; the pixels that took every step.
int finish_line(const Picture& picture, const KernelSet& kernels, const double* xs,
                 const double* ys, int count, LineScratch& line, int* colors) {
  // One of xs and ys points into the starts kept for the next line, so the inversion works on
  // copies in start_x and start_y. The other may already be that very array, which is harmless:
  // element i is read before it is overwritten.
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

}  // namespace

const double* LineStarts::along(int line_first, int line_count, double delta, double corner) {
  // Comparing bits keeps 0.0 and -0.0 apart and lets a NaN match itself.
  const uint64_t delta_now = std::bit_cast<uint64_t>(delta);
  const uint64_t corner_now = std::bit_cast<uint64_t>(corner);
  if (line_first != first || line_count != count || delta_now != delta_bits ||
      corner_now != corner_bits) {
    // The padding lanes start from 0 and are never read back.
    values.assign(size_t(padded(line_count)), 0.0);
    // Each start comes from its own index, not from a running sum, so rounding does not build up:
    // first 10, delta 0.5 and corner -2 give 3, 3.5, 4.
    for (int i = 0; i < line_count; ++i) values[size_t(i)] = (line_first + i) * delta + corner;
    first = line_first;
    count = line_count;
    delta_bits = delta_now;
    corner_bits = corner_now;
  }
  return values.data();
}

// Only ever grows, and growing discards the old contents. The size of step stands for all the
// arrays, so it is set last. Call this before taking any data() pointer, which growth would
// invalidate.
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
  const int rows = picture.rows;
  scratch.fit(rows);
  const double x = col * picture.deltax + picture.xcorner;
  double* xs = scratch.start_x.data();
  for (int row = 0; row < rows; ++row) xs[row] = x;
  const double* ys = scratch.starts.along(0, rows, picture.deltay, picture.ycorner);
  return finish_line(picture, kernels, xs, ys, rows, scratch, colors);
}

// Rows sharing first and count reuse the kept x starts; a different span recomputes them.
int compute_row(const Picture& picture, const KernelSet& kernels, int row, int first, int count,
                LineScratch& scratch, int* colors) {
  scratch.fit(count);
  const double y = row * picture.deltay + picture.ycorner;
  double* ys = scratch.start_y.data();
  for (int i = 0; i < count; ++i) ys[i] = y;
  const double* xs = scratch.starts.along(first, count, picture.deltax, picture.xcorner);
  return finish_line(picture, kernels, xs, ys, count, scratch, colors);
}

}  // namespace engine
