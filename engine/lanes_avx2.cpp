// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel lanes on AVX2 with FMA: four doubles a vector, in a target
// region of their own (engine/lanes.h). avx2_kernels is called only once the
// CPU has said it has AVX2 and FMA, which CPUs report apart: the doubles'
// kernels use no fused operation (the compiler is never allowed to contract
// one), the wider types' exact products do.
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

template <>
inline constexpr bool has_fused_multiply_add<Lanes4> = true;

namespace {

constexpr WideKernelSet wide_kernels = wide_lane_kernels<Lanes4>("avx2");
constexpr KernelSet kernels = lane_kernels<Lanes4>("avx2", &avx2_perturbation, &wide_kernels);

}  // namespace

const KernelSet* avx2_kernels() { return &kernels; }

}  // namespace engine

VORTALIS_TARGET_END

#else

const engine::KernelSet* engine::avx2_kernels() { return nullptr; }

#endif
