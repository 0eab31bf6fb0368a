// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels on SSE2: two doubles a vector, on every x86-64 CPU (engine/perturbation_lanes.h),
// each ending as the pixel loop ends it.
#include "engine/dispatch.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/perturbation_lanes.h"
#include "engine/private/lanes_sse2.h"

namespace engine {

constinit const PerturbationKernelSet sse2_perturbation = perturbation_kernels<Lanes2>("sse2");

}  // namespace engine

#endif
