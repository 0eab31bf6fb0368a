// SPDX-License-Identifier: GPL-3.0-or-later
// The work of one line of a picture's pixels, a column or a span of a row:
// its start points, their iteration on the lanes, their colours.
//
// A line's start points are computed one pixel at a time exactly as the
// plain procedure computes them (the inversion with the C library, since a
// vector acos or sine would round differently), then iterated on the lanes,
// then coloured by the picture's rule. For pictures in doubles: deep ones
// are perturbed (engine/perturbed_picture.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dispatch.h"
#include "engine/picture.h"

namespace engine {

// The starts along a line, (first + i) × delta + corner for i from 0: every
// column of a picture has the same rows', every row the same columns', so
// they are kept while the line's place and the picture's spacing stay the
// same (compared bit for bit).
struct LineStarts {
  std::vector<double> values;
  int first = 0, count = -1;
  uint64_t delta_bits = 0, corner_bits = 0;

  const double* along(int first, int count, double delta, double corner);
};

// A worker's room for one line.
struct LineScratch {
  std::vector<double> start_x, start_y, last_x, last_y, quotient_x, quotient_y;
  std::vector<int> step;
  LineStarts starts;

  void fit(int count);
};

// Colour values of rows 0 to picture.rows - 1 of column `col`. Returns how
// many of the pixels took every step without converging.
int compute_column(const Picture& picture, const KernelSet& kernels, int col, LineScratch& scratch,
                   int* colors);

// Colour values of columns `first` to first + count - 1 of row `row`; the
// same count returned.
int compute_row(const Picture& picture, const KernelSet& kernels, int row, int first, int count,
                LineScratch& scratch, int* colors);

}  // namespace engine
