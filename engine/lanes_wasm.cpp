// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel lanes on WebAssembly's SIMD: two doubles a vector.
//
// Only this file is compiled with -msimd128 (engine/CMakeLists.txt), so the
// rest of the program stays the plain WebAssembly it was; but a module
// with any SIMD in it loads only in an engine that has SIMD, and then the
// lanes run. A mask is a vector of all-ones or all-zeros lanes, as the
// comparisons write it and the bitwise select reads it. Every operation
// here is one that WebAssembly defines as IEEE's: add, subtract, multiply,
// divide, compare, select, and the pseudo-maximum pmax, which is a
// comparison and a select as C++ writes them (and gives what x86's maxpd
// gives, to which engines compile it there), where WebAssembly's max would
// treat NaNs and zeros its own way.
#include "engine/dispatch.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include "engine/lanes.h"
#include "engine/private/lanes_wasm.h"

namespace engine {
namespace {

// Bundles of two vectors: as fast under node as four, and 68 KB less of
// the page's module (15 KB gzipped).
constexpr KernelSet kernels = lane_kernels<Lanes2, 2>("wasm", &wasm_perturbation);

}  // namespace

const KernelSet* wasm_kernels() { return &kernels; }

}  // namespace engine

#else

const engine::KernelSet* engine::wasm_kernels() { return nullptr; }

#endif
