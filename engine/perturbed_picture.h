// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pictures by perturbation (engine/perturbation.h): pictures whose
// lines doubles cannot tell apart, at any depth.
//
// A picture has one reference orbit at the precision of its window (under
// the inversion, one for each quadrant that the window's start points
// fill), its first updates skipped for every pixel by the orbit's series
// where that holds (engine/series.h), and every pixel a difference from
// it. The pixels that a reference cannot vouch for are drawn again, tile by
// tile: from a second reference chosen among the tile's own, while that
// helps, and at last each on its own at full precision. A tile is a fixed
// square of the picture, so that which reference a pixel is drawn from
// depends on the picture alone, not on which thread drew it or in what
// order: every way of drawing gives every pixel alike, bit for bit, and a
// shown picture can hand over each column as soon as its tiles are done.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/bigfloat.h"
#include "engine/dispatch.h"
#include "engine/formula.h"
#include "engine/picture.h"

namespace engine {

struct PerturbationSettings {
  // A difference beyond this share of its pixel's value goes on in plain
  // doubles.
  double rebase = 1e-3;
  bool series = true;
  // For tests: from this update on the first reference (every reference,
  // where `glitch_everywhere`) is taken as broken, as if it had lost its
  // way there; -1 for none.
  int glitch_update = -1;
  bool glitch_everywhere = false;
};

// How a picture's pixels were computed, summed over its pixels.
struct PerturbationCounts {
  long pixels = 0;
  long skipped = 0;        // updates skipped by the series
  long perturbed = 0;      // updates made as differences
  long plain = 0;          // updates made in plain doubles after the rebase
  long finished = 0;       // updates made in a wider type near a root
  int references = 0;      // orbits computed
  int series_updates = 0;  // the first reference's skip
  long redrawn = 0;        // pixels that the first reference could not vouch for
  long exact = 0;          // pixels drawn at full precision in the end
};

// A deep picture made ready to draw: `picture` (its formula, window, size,
// step limit, scheme, inversion and own colour rule; its precision is not
// looked at, the references taking as many bits as the window needs). Its
// first references are computed here; its pixels may then be computed by
// several threads at once.
class PerturbedPicture {
 public:
  explicit PerturbedPicture(const Picture& picture, const PerturbationSettings& settings = {});
  ~PerturbedPicture();
  PerturbedPicture(const PerturbedPicture&) = delete;
  PerturbedPicture& operator=(const PerturbedPicture&) = delete;

  const Picture& picture() const;

  // The tiles: squares of this many pixels from the top left corner.
  static constexpr int tile_side = 16;

  // The colour values of columns `first` to first + count - 1, rows `top`
  // to top + rows - 1, a rectangle of whole tiles but at the picture's right
  // and bottom edges; pixel (col, row) into colors[(col - first) · stride +
  // row - top]. A pixel that converges after update 256 takes its colour
  // rule's value for its step; one that never does, the value for 256.
  // unconverged[col - first]: how many of the column's pixels never did.
  void compute(int first, int count, int top, int rows, const KernelSet& kernels, int* colors,
               int stride, int* unconverged) const;

  PerturbationCounts counts() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The picture drawn as draw_picture, draw_picture_into and
// draw_picture_plain draw theirs (engine/picture.h), with the picture's
// threads and lanes.
Tally draw_perturbed(const PerturbedPicture& picture, ColumnSink sink);
Tally draw_perturbed_into(const PerturbedPicture& picture, uint8_t* pixels, size_t pitch,
                          RowSink finished = {});
Tally draw_perturbed_plain(const PerturbedPicture& picture, ColumnSink sink);

// The bits of the references of a deep picture of `window` at columns x
// rows: those that place its pixels apart at its largest coordinate, and 64
// more, in whole 64-bit limbs.
int reference_bits(const WideWindow& window, int columns, int rows);

// The numbers that draw `picture`, as a person reads them: "doubles", or
// for a deep picture "perturbation at 192 bits" (its references' bits).
std::string numbers_in_use(const Picture& picture);

}  // namespace engine
