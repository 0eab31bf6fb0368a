// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel lanes on AVX2 with FMA: four doubles a vector, in a target
// region of their own (engine/lanes.h). avx2_kernels is called only once the
// CPU has said it has AVX2 and FMA, which CPUs report apart and the region is
// compiled for; no kernel uses a fused operation (the compiler is never
// allowed to contract one).
#include "engine/dispatch.h"
#include "engine/target_region.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

VORTALIS_TARGET_BEGIN("avx2,fma")

#include "engine/lanes.h"
#include "engine/private/lanes_avx2.h"

namespace engine {

namespace {

constexpr KernelSet kernels = lane_kernels<Lanes4>("avx2", &avx2_perturbation);

}  // namespace

const KernelSet* avx2_kernels() { return &kernels; }

}  // namespace engine

VORTALIS_TARGET_END

#else

const engine::KernelSet* engine::avx2_kernels() { return nullptr; }

#endif
