// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels one at a time, on any CPU (engine/perturbation_lanes.h with
// a double for the vector): the pixel loop that every unit's perturbation
// kernels are tested against.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/dispatch.h"
#include "engine/perturbation_lanes.h"

namespace engine {

constinit const PerturbationKernelSet pixel_perturbation = perturbation_kernels<double>("pixel");

}  // namespace engine
