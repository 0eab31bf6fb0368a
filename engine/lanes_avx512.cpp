// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel lanes on AVX-512: eight doubles a vector, the masks in mask
// registers.
//
// In a target region of its own (engine/lanes.h), here AVX-512 F, DQ and
// VL; avx512_kernels is called only once the CPU has said it has all three.
// A mask is one bit a lane in a k register: the comparisons write it, the
// blends and the counts' masked additions read it, and the tests of a
// vector's lanes are one instruction on it, where AVX2 needs a vector of
// all-ones lanes and a move of their sign bits. The step counts are 32-bit
// integers in a 256-bit vector, eight to a vector as the points are, stored
// as they are.
#include "engine/dispatch.h"
#include "engine/target_region.h"

#if defined(__x86_64__)

#include <immintrin.h>

// The standard headers of the lane loop and the formulas, before the
// region, so that they keep their ordinary code.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

VORTALIS_TARGET_BEGIN("avx512f,avx512dq,avx512vl")

#include "engine/lanes.h"
#include "engine/private/lanes_avx512.h"

namespace engine {

namespace {

constexpr KernelSet kernels = lane_kernels<Lanes8>("avx512", &avx512_perturbation);

}  // namespace

const KernelSet* avx512_kernels() { return &kernels; }

}  // namespace engine

VORTALIS_TARGET_END

#else

const engine::KernelSet* engine::avx512_kernels() { return nullptr; }

#endif
