// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels on AVX2: four doubles a vector, in a target region of their own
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

VORTALIS_TARGET_BEGIN("avx2,fma")

#include "engine/perturbation_lanes.h"
#include "engine/private/lanes_avx2.h"

namespace engine {

constinit const PerturbationKernelSet avx2_perturbation = perturbation_kernels<Lanes4>("avx2");

}  // namespace engine

VORTALIS_TARGET_END

#endif
