// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels on AVX-512: eight doubles a vector, in a target region of their own
// (engine/perturbation_lanes.h), each ending as the pixel loop ends it.
#include "engine/dispatch.h"
#include "engine/target_region.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

VORTALIS_TARGET_BEGIN("avx512f,avx512dq,avx512vl")

#include "engine/perturbation_lanes.h"
#include "engine/private/lanes_avx512.h"

namespace engine {

constinit const PerturbationKernelSet avx512_perturbation = perturbation_kernels<Lanes8>("avx512");

}  // namespace engine

VORTALIS_TARGET_END

#endif
