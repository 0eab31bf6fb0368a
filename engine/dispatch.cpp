// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/dispatch.h"

#include "engine/formulas.h"
#include "engine/pixel.h"

namespace engine {
namespace {

bool every_cpu() { return true; }

bool cpu_has_avx2() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// The three parts of AVX-512 that the lanes use: the 512-bit arithmetic and
// its masks (F), the masks' logic (DQ), and masked operations on 256-bit
// vectors, which hold the step counts (VL).
bool cpu_has_avx512() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

// SSE2 and NEON are part of every CPU of their kind, and a WebAssembly
// engine that loaded the module at all runs its SIMD: those need no test.
constexpr std::array<LaneUnit, 5> units = {{
    {"sse2", "x86-64", "SSE2", &sse2_kernels, &every_cpu},
    {"avx2", "x86-64", "AVX2 and FMA", &avx2_kernels, &cpu_has_avx2},
    {"avx512", "x86-64", "AVX-512 F, DQ and VL", &avx512_kernels, &cpu_has_avx512},
    {"neon", "AArch64", "NEON", &neon_kernels, &every_cpu},
    {"wasm", "WebAssembly with SIMD (-msimd128)", "SIMD128", &wasm_kernels, &every_cpu},
}};

// The iteration of every formula one pixel at a time, as kernels.
template <class F>
void pixel_kernel(const double* start_x, const double* start_y, int count, int limit, int* step,
                  double* last_x, double* last_y) {
  for (int i = 0; i < count; ++i) {
    const Pixel pixel = iterate<F>(start_x[i], start_y[i], limit);
    step[i] = pixel.step;
    last_x[i] = pixel.x;
    last_y[i] = pixel.y;
  }
}

void divide_each(const double* values, int count, double divisor, double* quotients) {
  for (int i = 0; i < count; ++i) quotients[i] = values[i] / divisor;
}

template <class... F>
constexpr KernelSet pixel_kernel_set(FormulaList<F...>) {
  return {"pixel", {&pixel_kernel<F>...}, &divide_each, &pixel_perturbation};
}

constexpr KernelSet one_pixel_at_a_time = pixel_kernel_set(CatalogueFormulas{});

}  // namespace

std::span<const LaneUnit> lane_units() { return units; }

const KernelSet* runnable(const LaneUnit& unit) {
  const KernelSet* kernels = unit.kernels();
  return kernels != nullptr && unit.present() ? kernels : nullptr;
}

const KernelSet& pixel_kernels() { return one_pixel_at_a_time; }

const KernelSet& kernels_for(Lanes lanes) {
  static const KernelSet& widest = []() -> const KernelSet& {
    for (auto unit = units.rbegin(); unit != units.rend(); ++unit)
      if (const KernelSet* kernels = runnable(*unit)) return *kernels;
    return one_pixel_at_a_time;
  }();
  if (lanes == Lanes::sse2)
    if (const KernelSet* sse2 = runnable(units.front())) return *sse2;
  return widest;
}

}  // namespace engine
