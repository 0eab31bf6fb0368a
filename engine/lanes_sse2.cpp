// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel lanes on SSE2: two doubles a vector, on every x86-64 CPU.
#include "engine/dispatch.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "engine/lanes.h"
#include "engine/private/lanes_sse2.h"

namespace engine {
namespace {

constexpr KernelSet kernels = lane_kernels<Lanes2>("sse2", &sse2_perturbation);

}  // namespace

const KernelSet* sse2_kernels() { return &kernels; }

}  // namespace engine

#else

const engine::KernelSet* engine::sse2_kernels() { return nullptr; }

#endif
