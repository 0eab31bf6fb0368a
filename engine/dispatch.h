// SPDX-License-Identifier: GPL-3.0-or-later
// The vector units the pixel lanes run on, chosen once from what the CPU has.
//
// Each instruction set has its own file (lanes_sse2.cpp, lanes_avx2.cpp and
// lanes_avx512.cpp for x86-64, lanes_neon.cpp for AArch64, lanes_wasm.cpp
// for WebAssembly) that compiles the lane loop of lanes.h for its vector
// type and exports one table of it, or null in a build for another kind of
// processor. The table in force is the widest that the CPU runs; a build
// without vector units iterates one pixel at a time through the same table.
#pragma once

#include <array>
#include <span>

#include "engine/catalogue.h"

namespace engine {

// Start and result arrays hold the pixel count rounded up to this many, so
// that every vector load and store is whole; the extra lanes are ignored.
inline constexpr int lane_padding = 8;

inline constexpr int padded(int count) {
  return (count + lane_padding - 1) / lane_padding * lane_padding;
}

// Iterates `count` pixels of one formula from their start points under the
// step limit `limit`; leaves each pixel's step count and last point as
// iterate<F> (engine/pixel.h) does. Every array holds padded(count).
using LaneKernel = void (*)(const double* start_x, const double* start_y, int count, int limit,
                            int* step, double* last_x, double* last_y);

// Deep pixels perturbed from a reference orbit (engine/perturbation.h):
// their differences from it at an update of the orbit, and what each pixel
// ended with, every array padded(count).
struct ReferenceOrbit;
enum class Residues;

struct PerturbedPixels {
  const double* dx;
  const double* dy;
  double* ending;  // an Ending
  double* step;
  double* x;  // the last point
  double* y;
  double* end_dx;  // the last difference
  double* end_dy;
  double* move;  // the last update's move
};

// Iterates `count` pixels from update `first` of `orbit` to their ends.
using PerturbationKernel = void (*)(const ReferenceOrbit& orbit, int first, int count,
                                    Residues residues, double rebase,
                                    const PerturbedPixels& pixels);

// Rebased pixels going on in plain doubles: each from its point after
// `step` updates, to its end; x, y, step and ending are replaced by the
// outcome.
struct PlainPixels {
  double* x;
  double* y;
  double* step;
  const double* move;  // the last update's move
  double* ending;
};

using ContinuationKernel = void (*)(int count, int limit, Residues residues,
                                    const PlainPixels& pixels);

struct PerturbationKernelSet {
  const char* name;
  std::array<PerturbationKernel, formula_count> perturb;  // by formula number - 1
  std::array<ContinuationKernel, formula_count> go_on;
};

struct KernelSet {
  const char* name;
  std::array<LaneKernel, formula_count> formulas;  // by formula number - 1
  // quotients[i] = values[i] / divisor for `count` values (both arrays
  // padded), each rounded as the scalar division is.
  void (*divide)(const double* values, int count, double divisor, double* quotients);
  const PerturbationKernelSet* perturbation;  // deep pixels on the same unit
};

// An instruction set that the lanes are written for.
struct LaneUnit {
  const char* name;        // as its kernels are named
  const char* processors;  // the kind of processor a build must be for to have it
  const char* needs;       // what the CPU must have to run it
  // Its kernels, null in a build for other processors. They may be called
  // only where `present` says the CPU has the unit.
  const KernelSet* (*kernels)();
  bool (*present)();
};

// Every unit, narrowest first: SSE2, AVX2, AVX-512 (x86-64), NEON
// (AArch64), SIMD128 (WebAssembly).
std::span<const LaneUnit> lane_units();

// The unit's kernels where this build has them and this CPU runs them;
// null elsewhere.
const KernelSet* runnable(const LaneUnit& unit);

// The kernels of each unit, null in a build for other processors. The AVX2
// unit needs FMA too (which CPUs report apart): its kernels are compiled
// for both.
const KernelSet* sse2_kernels();
const KernelSet* avx2_kernels();
const KernelSet* avx512_kernels();
const KernelSet* neon_kernels();
const KernelSet* wasm_kernels();
// One pixel at a time, on any CPU.
const KernelSet& pixel_kernels();
// The deep pixels' kernels of each unit, defined in a build for its
// processors only (engine/perturbation_*.cpp).
extern const PerturbationKernelSet sse2_perturbation, avx2_perturbation, avx512_perturbation,
    neon_perturbation, wasm_perturbation;
// Deep pixels one at a time, on any CPU (engine/perturbation_pixel.cpp).
extern const PerturbationKernelSet pixel_perturbation;

// The vector unit for the lanes: the widest the CPU has (on x86-64
// AVX-512, AVX2 or SSE2), or SSE2 even where a wider one is there.
enum class Lanes { best, sse2 };

// The kernels of `lanes` on this CPU: the widest set it runs, or SSE2's
// where that is asked for and the build has it.
const KernelSet& kernels_for(Lanes lanes);

}  // namespace engine
