// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels on NEON: two doubles a vector, on every AArch64 CPU (engine/perturbation_lanes.h),
// each ending as the pixel loop ends it.
#include "engine/dispatch.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/perturbation_lanes.h"
#include "engine/private/lanes_neon.h"

namespace engine {

constinit const PerturbationKernelSet neon_perturbation = perturbation_kernels<Lanes2>("neon");

}  // namespace engine

#endif
