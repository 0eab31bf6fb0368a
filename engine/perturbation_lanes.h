// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels on many lanes at once: the perturbation from a reference
// orbit and the plain updates after the rebase (engine/perturbation.h), one
// pixel per lane of a vector unit.
//
// A vector takes as many pixels as it has lanes, all at the same update of
// the orbit, and updates them together until every lane has ended; a lane
// that ends keeps what it ended with, masked, while the others go on. Each
// update is the one that one pixel at a time makes, on the lanes: so every
// pixel ends bit for bit as alone. The same templates with V a double are
// the pixel loop (engine/dispatch.cpp) that the units are tested against.
//
// Included as engine/lanes.h is, by one file per instruction set, inside
// that set's target region, after the set's vector type; everything here is
// in an unnamed namespace.
#pragma once

#include <array>
#include <type_traits>

#include "engine/dispatch.h"
#include "engine/formulas.h"
#include "engine/lane_floor.h"
#include "engine/perturbation.h"

namespace engine {
namespace {

template <class V>
inline V load_lanes_of(const double* p) {
  if constexpr (std::is_same_v<V, double>)
    return *p;
  else
    return V::load(p);
}

template <class V>
inline void store_lanes_of(double* p, const V& v) {
  if constexpr (std::is_same_v<V, double>)
    *p = v;
  else
    store(p, v);
}

template <class V>
inline MaskOf<V> first_lanes(int n) {
  if constexpr (std::is_same_v<V, double>)
    return n > 0;
  else
    return V::lanes_below(n);
}

// Flattened, as the formulas' lane loops are: every operation inlined into
// the loop, without which the lanes pass through memory at every call.
template <class F, class V>
[[gnu::flatten]] void perturb_pixels(const ReferenceOrbit& orbit, int first, int count, Residues residues,
                    double rebase, const PerturbedPixels& p) {
  for (int i = 0; i < count; i += lane_count<V>) {
    PerturbedLanes<V> s = start_lanes<V>(load_lanes_of<V>(p.dx + i), load_lanes_of<V>(p.dy + i),
                                         first_lanes<V>(count - i));
    perturb_to_end<F>(orbit, first, residues, rebase, s);
    store_lanes_of(p.ending + i, s.ending);
    store_lanes_of(p.step + i, s.step);
    store_lanes_of(p.x + i, s.x);
    store_lanes_of(p.y + i, s.y);
    store_lanes_of(p.end_dx + i, s.dx);
    store_lanes_of(p.end_dy + i, s.dy);
    store_lanes_of(p.move + i, s.move);
  }
}

template <class F, class V>
[[gnu::flatten]] void continue_pixels(int count, int limit, Residues residues, const PlainPixels& p) {
  for (int i = 0; i < count; i += lane_count<V>) {
    PlainLanes<V> s = plain_lanes<V>(load_lanes_of<V>(p.x + i), load_lanes_of<V>(p.y + i),
                                     load_lanes_of<V>(p.step + i), load_lanes_of<V>(p.move + i),
                                     first_lanes<V>(count - i));
    continue_to_end<F>(residues, limit, s);
    store_lanes_of(p.x + i, s.x);
    store_lanes_of(p.y + i, s.y);
    store_lanes_of(p.step + i, s.step);
    store_lanes_of(p.ending + i, s.ending);
  }
}

template <class V, class... F>
constexpr PerturbationKernelSet perturbation_kernels(const char* name, FormulaList<F...>) {
  return {name, {&perturb_pixels<F, V>...}, {&continue_pixels<F, V>...}};
}

// The perturbation kernels on V, named `name`.
template <class V>
constexpr PerturbationKernelSet perturbation_kernels(const char* name) {
  return perturbation_kernels<V>(name, CatalogueFormulas{});
}

}  // namespace
}  // namespace engine
