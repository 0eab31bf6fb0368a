// SPDX-License-Identifier: GPL-3.0-or-later
// The denominator floor lane by lane, for the lane loops of every
// instruction set (engine/lanes.h, engine/perturbation_lanes.h): included
// inside each set's target region, its definitions each file's own.
#pragma once

#include "engine/formula.h"

namespace engine {
namespace {

template <class V>
concept LaneVector = V::width >
1;

// The formulas' own floor_denominator serves doubles and gives way to this
// for vectors.
template <LaneVector V>
inline V floor_denominator(const V& d) {
  return select(less_than(absolute(d), V(denominator_floor)), V(denominator_floor), d);
}

// For d >= +0 or -0 or NaN, maximum(floor, d) (maxpd: its second operand
// when either is a NaN) is what floor_denominator gives, in one instruction.
template <LaneVector V>
inline V floor_nonnegative(const V& d) {
  return maximum(V(denominator_floor), d);
}

}  // namespace
}  // namespace engine
