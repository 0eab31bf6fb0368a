// SPDX-License-Identifier: GPL-3.0-or-later
// A deep picture by perturbation (engine/perturbation.h): its pixels as
// differences from reference orbits, the first updates skipped by the
// series where it holds (engine/series.h), and every pixel that no
// reference vouches for drawn again: from a second reference chosen among
// them, while that helps, and at last at full precision on its own.
#pragma once

#include "engine/formula.h"
#include "engine/picture.h"

namespace engine {

struct PerturbationSettings {
  // Updates before a pixel that has not converged ends: 16 to 65,536.
  int steps = step_limit;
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
  long skipped = 0;    // updates skipped by the series
  long perturbed = 0;  // updates made as differences
  long plain = 0;      // updates made in plain doubles after the rebase
  long finished = 0;   // updates made at full precision near a root
  int references = 0;  // orbits computed
  int series_updates = 0;  // the first reference's skip
  long redrawn = 0;    // pixels that the first reference could not vouch for
  long exact = 0;      // pixels drawn at full precision in the end
};

// The colour values of `picture` (its window of any depth, its formula,
// scheme, inversion and own colour rule; its precision is not looked at),
// column after column from the left, each from the top: colors[col × rows
// + row]. A pixel that converges after update 256 takes its colour rule's
// value for its step; one that never does, the value for 256.
void draw_perturbed(const Picture& picture, const PerturbationSettings& settings, int* colors,
                    PerturbationCounts* counts = nullptr);

}  // namespace engine
