// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel lanes on NEON: two doubles a vector, on every AArch64 CPU.
//
// Every instruction is one whose rounding is IEEE's, as on x86-64; a mask
// is a vector of all-ones or all-zeros lanes, as the comparisons write it
// and the bitwise select reads it. fmax gives a NaN when either operand is
// one, where x86's maxpd gives its second operand: the lane loop's one
// maximum, the floor of a divisor that is never negative, has the floor
// first and the divisor second, so both give the divisor when it is a NaN.
#include "engine/dispatch.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include "engine/lanes.h"
#include "engine/private/lanes_neon.h"

namespace engine {
namespace {

constexpr KernelSet kernels = lane_kernels<Lanes2>("neon", &neon_perturbation);

}  // namespace

const KernelSet* neon_kernels() { return &kernels; }

}  // namespace engine

#else

const engine::KernelSet* engine::neon_kernels() { return nullptr; }

#endif
