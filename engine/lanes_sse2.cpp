// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel lanes on SSE2: two doubles a vector, on every x86-64 CPU.
#include "engine/dispatch.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "engine/lanes.h"
#include "engine/private/lanes_sse2.h"

namespace engine {
namespace {

// The wider types run one pixel at a time here. Without a fused
// multiply-add their products' errors would come from Dekker's product,
// which differs from the plain procedure's exact fma where operands pass
// about 1e299 or products fall below about 1e-290; and its code for every
// formula and type, twice that of a CPU with one, would take minutes to
// compile for processors that have had AVX2 and FMA since 2013.
constexpr KernelSet kernels = lane_kernels<Lanes2>("sse2", &sse2_perturbation);

}  // namespace

const KernelSet* sse2_kernels() { return &kernels; }

}  // namespace engine

#else

const engine::KernelSet* engine::sse2_kernels() { return nullptr; }

#endif
