// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pixels on WebAssembly's SIMD: two doubles a vector (engine/perturbation_lanes.h), each
// ending as the pixel loop ends it.
#include "engine/dispatch.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/perturbation_lanes.h"
#include "engine/private/lanes_wasm.h"

namespace engine {

constinit const PerturbationKernelSet wasm_perturbation = perturbation_kernels<Lanes2>("wasm");

}  // namespace engine

#endif
