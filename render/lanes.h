// The iteration of many pixels at once, one pixel per lane of a vector unit.
//
// This is the pixel loop of render/pixel.h on vectors: the same update (the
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
// V::lanesbelow(n), the mask of lanes 0 to n - 1; V(double), broadcasting;
// + - * /; and, found with it, lessthan, both, butnot, anyset, select,
// absolute, store, its own floordenominator (a select) and
// floornonnegative; and for step counts held as integers, firstcounts(mask)
// (1 in the set lanes, 0 elsewhere), countwhere(counts, mask) (one more in
// the set lanes), below(counts, n) and storesteps.
//
// Included by one file per instruction set, which compiles everything here
// for its own vector type; everything is a template over V, so nothing is
// compiled for one instruction set and used by another.
#pragma once

#include <utility>

#include "render/formulas.h"

namespace render {

// Start and result arrays hold the pixel count rounded up to this many, so
// that every vector load and store is whole; the extra lanes are ignored.
inline constexpr int lane_padding = 8;

inline constexpr int padded(int count) { return (count + lane_padding - 1) / lane_padding * lane_padding; }

// Vectors in a bundle: enough to keep the divider and the multipliers busy,
// few enough that the bundle mostly stays in the 16 vector registers.
inline constexpr int bundle_vectors = 4;

template <class V, int count>
struct MASKS {
  using MASK = decltype(lessthan(V(0.0), V(0.0)));
  MASK part[count];

  template <class OPERATION>
  static MASKS each(const OPERATION& operation) {
    MASKS r;
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) r.part[k] = operation(k);
    return r;
  }

  friend MASKS both(const MASKS& a, const MASKS& b) {
    return each([&](int k) { return both(a.part[k], b.part[k]); });
  }
  friend MASKS butnot(const MASKS& a, const MASKS& b) {
    return each([&](int k) { return butnot(a.part[k], b.part[k]); });
  }
};

template <class V, int count>
struct BUNDLE {
  V part[count];

  BUNDLE() = default;
  BUNDLE(double d) {  // NOLINT: constants broadcast, as for V
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) part[k] = V(d);
  }

  // The operation applied to each vector of the bundle in turn.
  template <class OPERATION>
  static BUNDLE each(const OPERATION& operation) {
    BUNDLE r;
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) r.part[k] = operation(k);
    return r;
  }

  friend BUNDLE operator+(const BUNDLE& a, const BUNDLE& b) {
    return each([&](int k) { return a.part[k] + b.part[k]; });
  }
  friend BUNDLE operator-(const BUNDLE& a, const BUNDLE& b) {
    return each([&](int k) { return a.part[k] - b.part[k]; });
  }
  friend BUNDLE operator*(const BUNDLE& a, const BUNDLE& b) {
    return each([&](int k) { return a.part[k] * b.part[k]; });
  }
  friend BUNDLE operator/(const BUNDLE& a, const BUNDLE& b) {
    return each([&](int k) { return a.part[k] / b.part[k]; });
  }
  friend BUNDLE absolute(const BUNDLE& a) {
    return each([&](int k) { return absolute(a.part[k]); });
  }
  friend BUNDLE floordenominator(const BUNDLE& a) {
    return each([&](int k) { return floordenominator(a.part[k]); });
  }
  friend BUNDLE floornonnegative(const BUNDLE& a) {
    return each([&](int k) { return floornonnegative(a.part[k]); });
  }
  friend BUNDLE select(const MASKS<V, count>& m, const BUNDLE& a, const BUNDLE& b) {
    return each([&](int k) { return select(m.part[k], a.part[k], b.part[k]); });
  }
  friend MASKS<V, count> lessthan(const BUNDLE& a, const BUNDLE& b) {
    return MASKS<V, count>::each([&](int k) { return lessthan(a.part[k], b.part[k]); });
  }
};

// Iterates pixels 0 to count - 1 from (startx, starty); leaves in step,
// lastx and lasty what iterate<F> leaves for each. Flattened: the update
// and every operation of the bundle inlined into the loop, without which the
// bundle would pass through memory at every call.
template <class F, class V, int vectorcount = bundle_vectors>
[[gnu::flatten]] void iteratelanes(const double* startx, const double* starty, int count,
                                   int* step, double* lastx, double* lasty) {
  constexpr int width = V::width;
  using LANES = BUNDLE<V, vectorcount>;

  // The current points, held in a lane once it has finished. While a lane
  // runs its current point is also the previous point of the next update:
  // the first update, whose previous point is (256, 256), is made when a
  // vector takes its pixels, which spares the loop a choice of previous
  // point in every lane at every update.
  LANES x, y;
  using COUNTS = decltype(firstcounts(V::lanesbelow(0)));
  COUNTS steps[vectorcount];  // updates made before the current one
  int age[vectorcount];       // updates of the loop since the vector took its pixels
  MASKS<V, vectorcount> running;
  int first[vectorcount];  // each vector's first pixel
  int next = 0;          // the first pixel not yet taken

  // Vector k takes the next pixels, or falls idle when none are left. The
  // index is a constant wherever a vector is named, so that the bundle can
  // live in registers.
  auto take = [&]<int k>() {
    first[k] = next;
    if (next >= count) {
      x.part[k] = y.part[k] = V(0.0);
      running.part[k] = V::lanesbelow(0);
      steps[k] = firstcounts(running.part[k]);
      age[k] = 0;
      return;
    }
    // The first update and its test; a lane that converges at once stops
    // with step 0.
    V nx = V::load(startx + next), ny = V::load(starty + next);
    F::update(nx, ny);
    const V previous{first_previous}, tolerance{convergence};
    const auto converged = both(lessthan(absolute(previous - nx), tolerance),
                                lessthan(absolute(previous - ny), tolerance));
    x.part[k] = nx;
    y.part[k] = ny;
    running.part[k] = butnot(V::lanesbelow(count - next), converged);
    steps[k] = firstcounts(running.part[k]);
    age[k] = 0;
    next += width;
  };
  // Once every lane of vector k has finished: its pixels out, the next in.
  int live = 0;
  auto refill = [&]<int k>() {
    if (anyset(running.part[k]) || first[k] >= count) return;
    store(lastx + first[k], x.part[k]);
    store(lasty + first[k], y.part[k]);
    storesteps(step + first[k], steps[k]);
    take.template operator()<k>();
    if (first[k] >= count) --live;
  };
  auto eachvector = [&]<int... k>(std::integer_sequence<int, k...>, const auto& body) {
    (body.template operator()<k>(), ...);
  };
  constexpr auto vectors = std::make_integer_sequence<int, vectorcount>{};

  eachvector(vectors, [&]<int k>() {
    take.template operator()<k>();
    if (first[k] < count) ++live;
  });

  const LANES tolerance{convergence};
  while (live > 0) {
    LANES nx = x, ny = y;
    F::update(nx, ny);
    const auto converged =
        both(lessthan(absolute(x - nx), tolerance), lessthan(absolute(y - ny), tolerance));
    x = select(running, nx, x);
    y = select(running, ny, y);
    running = butnot(running, converged);
    // A lane of a vector that has made `age` updates of this loop has made
    // at most age + 1 in all, so only then can it reach the step limit:
    // the comparison is left out until it can, a branch that is taken only
    // by pixels that go on for 255 updates.
    eachvector(vectors, [&]<int k>() {
      steps[k] = countwhere(steps[k], running.part[k]);
      if (++age[k] >= step_limit - 1)
        running.part[k] = both(running.part[k], below(steps[k], step_limit));
    });
    eachvector(vectors, refill);
  }
}

}  // namespace render
