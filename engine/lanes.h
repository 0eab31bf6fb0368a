// SPDX-License-Identifier: GPL-3.0-or-later
// The iteration of many pixels at once, one pixel per lane of a vector unit.
//
// This is the pixel loop of engine/pixel.h on vectors: the same update (the
// formula's template, instantiated for the vector type), the same test
// against the previous point and the same step limit, lane by lane. A lane
// whose pixel has converged or run out of steps is masked: it keeps its last
// point and its count while the other lanes of its vector go on, so every
// pixel ends exactly as it would alone.
//
// A core overlaps its long divisions only when the work of several vectors
// is interleaved instruction by instruction, so the update runs on a bundle
// of a few vectors, each operation applied to every vector in turn. When all
// lanes of one vector of the bundle have finished, that vector stores its
// pixels and takes the next ones while the others go on: a pixel waits for
// no neighbour outside its own vector.
//
// The vector type V supplies: V::width; V::load(const double*);
// V::lanes_below(n), the mask of lanes 0 to n - 1; V(double), broadcasting;
// + - * /; and, found with it, less_than, both, but_not, any_set, select,
// absolute, maximum, store; and for step counts held as integers,
// first_counts(mask) (1 in the set lanes, 0 elsewhere), count_where(counts,
// mask) (one more in the set lanes), below(counts, n) and store_steps.
//
// Included by one file per instruction set, which compiles everything here
// for its own vector type inside that set's target region
// (engine/target_region.h): the standard headers come before the region and
// keep their ordinary code, this one and the formulas' come inside it, and
// must not be included earlier, or their templates would be compiled
// without the set. Everything is in an unnamed namespace, so each file's
// instantiations stay its own and nothing compiled for one instruction set
// can be linked in for another. So the formulas stay plain C++ templates
// that any vector type with the arithmetic operators can run, each set's
// code is chosen at run time by one CPU test, nothing outside the Debian
// toolchain is needed, and every instruction is one whose rounding is
// IEEE's (add, subtract, multiply, divide, compare, blend, max): no
// approximation can slip in.
#pragma once

#include <type_traits>
#include <utility>

#include "engine/dispatch.h"
#include "engine/formulas.h"
#include "engine/lane_floor.h"
#include "engine/pixel.h"

namespace engine {
namespace {

// Vectors in a bundle: enough to keep the divider and the multipliers busy,
// few enough that the bundle mostly stays in the 16 vector registers.
inline constexpr int bundle_vectors = 4;

// The test that ends a lane's iteration.
template <LaneVector V>
inline auto agree(const V& xx, const V& x, const V& yy, const V& y) {
  const V tolerance(convergence);
  return both(less_than(absolute(xx - x), tolerance), less_than(absolute(yy - y), tolerance));
}

// values[i] / divisor, a vector at a time; both arrays padded to the width.
template <LaneVector V>
void divide_lanes(const double* values, int count, double divisor, double* quotients) {
  const V by(divisor);
  for (int i = 0; i < count; i += V::width) store(quotients + i, V::load(values + i) / by);
}

template <class V, int count>
struct Masks {
  using Mask = decltype(less_than(V(0.0), V(0.0)));
  Mask part[count];

  template <class Operation>
  static Masks each(const Operation& operation) {
    Masks r;
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) r.part[k] = operation(k);
    return r;
  }

  friend Masks both(const Masks& a, const Masks& b) {
    return each([&](int k) { return both(a.part[k], b.part[k]); });
  }
  friend Masks but_not(const Masks& a, const Masks& b) {
    return each([&](int k) { return but_not(a.part[k], b.part[k]); });
  }
};

template <class V, int count>
struct Bundle {
  V part[count];

  Bundle() = default;
  Bundle(double d) {  // NOLINT: constants broadcast, as for V
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) part[k] = V(d);
  }

  // The operation applied to each vector of the bundle in turn.
  template <class Operation>
  static Bundle each(const Operation& operation) {
    Bundle r;
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) r.part[k] = operation(k);
    return r;
  }

  friend Bundle operator+(const Bundle& a, const Bundle& b) {
    return each([&](int k) { return a.part[k] + b.part[k]; });
  }
  friend Bundle operator-(const Bundle& a, const Bundle& b) {
    return each([&](int k) { return a.part[k] - b.part[k]; });
  }
  friend Bundle operator*(const Bundle& a, const Bundle& b) {
    return each([&](int k) { return a.part[k] * b.part[k]; });
  }
  friend Bundle operator*(double a, const Bundle& b) {
    return each([&](int k) { return a * b.part[k]; });
  }
  friend Bundle operator*(const Bundle& a, double b) {
    return each([&](int k) { return a.part[k] * b; });
  }
  friend Bundle operator/(const Bundle& a, const Bundle& b) {
    return each([&](int k) { return a.part[k] / b.part[k]; });
  }
  friend Bundle absolute(const Bundle& a) {
    return each([&](int k) { return absolute(a.part[k]); });
  }
  friend Bundle floor_denominator(const Bundle& a) {
    return each([&](int k) { return floor_denominator(a.part[k]); });
  }
  friend Bundle floor_nonnegative(const Bundle& a) {
    return each([&](int k) { return floor_nonnegative(a.part[k]); });
  }
  friend Bundle select(const Masks<V, count>& m, const Bundle& a, const Bundle& b) {
    return each([&](int k) { return select(m.part[k], a.part[k], b.part[k]); });
  }
  friend Masks<V, count> agree(const Bundle& xx, const Bundle& x, const Bundle& yy,
                               const Bundle& y) {
    return Masks<V, count>::each(
        [&](int k) { return agree(xx.part[k], x.part[k], yy.part[k], y.part[k]); });
  }
  friend Masks<V, count> less_than(const Bundle& a, const Bundle& b) {
    return Masks<V, count>::each([&](int k) { return less_than(a.part[k], b.part[k]); });
  }
};

// Iterates pixels 0 to count - 1 from (start_x, start_y) under the step
// limit `limit`; leaves in step, last_x and last_y what iterate<F> leaves for
// each. Flattened: the update and every operation of the bundle inlined into
// the loop, without which the bundle would pass through memory at every call.
template <class F, class V, int vector_count = bundle_vectors>
[[gnu::flatten]] void iterate_lanes(const double* start_x, const double* start_y, int count,
                                    int limit, int* step, double* last_x, double* last_y) {
  constexpr int width = V::width;
  using LaneBundle = Bundle<V, vector_count>;

  // The current points, held in a lane once it has finished. While a lane
  // runs its current point is also the previous point of the next update:
  // the first update, whose previous point is (256, 256), is made when a
  // vector takes its pixels, which spares the loop a choice of previous
  // point in every lane at every update.
  LaneBundle x, y;
  using Counts = decltype(first_counts(V::lanes_below(0)));
  Counts steps[vector_count];  // updates made before the current one
  int age[vector_count];       // updates of the loop since the vector took its pixels
  Masks<V, vector_count> running;
  int first[vector_count];  // each vector's first pixel
  int next = 0;             // the first pixel not yet taken

  // Vector k takes the next pixels, or falls idle when none are left. The
  // index is a constant wherever a vector is named, so that the bundle can
  // live in registers.
  auto take = [&]<int k>() {
    first[k] = next;
    if (next >= count) {
      x.part[k] = y.part[k] = V(0.0);
      running.part[k] = V::lanes_below(0);
      steps[k] = first_counts(running.part[k]);
      age[k] = 0;
      return;
    }
    // The first update and its test; a lane that converges at once stops
    // with step 0.
    V nx = V::load(start_x + next), ny = V::load(start_y + next);
    F::update(nx, ny);
    const V previous{first_previous};
    const auto converged = agree(previous, nx, previous, ny);
    x.part[k] = nx;
    y.part[k] = ny;
    running.part[k] = but_not(V::lanes_below(count - next), converged);
    steps[k] = first_counts(running.part[k]);
    age[k] = 0;
    next += width;
  };
  // Once every lane of vector k has finished: its pixels out, the next in.
  int live = 0;
  auto refill = [&]<int k>() {
    if (any_set(running.part[k]) || first[k] >= count) return;
    store(last_x + first[k], x.part[k]);
    store(last_y + first[k], y.part[k]);
    store_steps(step + first[k], steps[k]);
    take.template operator()<k>();
    if (first[k] >= count) --live;
  };
  auto each_vector = [&]<int... k>(std::integer_sequence<int, k...>, const auto& body) {
    (body.template operator()<k>(), ...);
  };
  constexpr auto vectors = std::make_integer_sequence<int, vector_count>{};

  each_vector(vectors, [&]<int k>() {
    take.template operator()<k>();
    if (first[k] < count) ++live;
  });

  while (live > 0) {
    LaneBundle nx = x, ny = y;
    F::update(nx, ny);
    const auto converged = agree(x, nx, y, ny);
    x = select(running, nx, x);
    y = select(running, ny, y);
    running = but_not(running, converged);
    // A lane of a vector that has made `age` updates of this loop has made
    // at most age + 1 in all, so only then can it reach the step limit:
    // the comparison is left out until it can, a branch that is taken only
    // by pixels that go on for all but one of their updates.
    each_vector(vectors, [&]<int k>() {
      steps[k] = count_where(steps[k], running.part[k]);
      if (++age[k] >= limit - 1) running.part[k] = both(running.part[k], below(steps[k], limit));
    });
    each_vector(vectors, refill);
  }
  // The limit colours as 256 (colored_step), which it is by default.
  if (limit != unconverged_step)
    for (int i = 0; i < count; ++i) step[i] = colored_step(step[i], limit);
}

// The table of the kernels on V, named `name`, each iterating a bundle of
// `vector_count` vectors; `perturbation`, the deep pixels' kernels on the
// same unit.
template <class V, int vector_count, class... F>
constexpr KernelSet lane_kernels(const char* name, const PerturbationKernelSet* perturbation,
                                 FormulaList<F...>) {
  static_assert(lane_padding % V::width == 0, "the padded arrays must hold whole vectors");
  return {name, {&iterate_lanes<F, V, vector_count>...}, &divide_lanes<V>, perturbation};
}

template <class V, int vector_count = bundle_vectors>
constexpr KernelSet lane_kernels(const char* name, const PerturbationKernelSet* perturbation) {
  return lane_kernels<V, vector_count>(name, perturbation, CatalogueFormulas{});
}

}  // namespace
}  // namespace engine
