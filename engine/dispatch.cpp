#include "engine/dispatch.h"

#include "engine/formulas.h"
#include "engine/picture.h"
#include "engine/pixel.h"
#include "engine/wide_pixel.h"

namespace engine {
namespace {

Lanes lane_setting = Lanes::best;

bool cpu_has_avx2() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// The iteration of every formula one pixel at a time, as kernels.
template <class F>
void pixel_kernel(const double* start_x, const double* start_y, int count, int* step,
                  double* last_x, double* last_y) {
  for (int i = 0; i < count; ++i) {
    const Pixel pixel = iterate<F>(start_x[i], start_y[i]);
    step[i] = pixel.step;
    last_x[i] = pixel.x;
    last_y[i] = pixel.y;
  }
}

void divide_each(const double* values, int count, double divisor, double* quotients) {
  for (int i = 0; i < count; ++i) quotients[i] = values[i] / divisor;
}

// The same in n doubles.
template <class F, int n>
void wide_pixel_kernel(const double* start_x, const double* start_y, int count, int stride,
                       int* step, double* last_x, double* last_y) {
  using Wide = Expansion<double, n>;
  for (int i = 0; i < count; ++i) {
    Wide x, y;
    for (int k = 0; k < n; ++k) {
      x.part[k] = start_x[k * stride + i];
      y.part[k] = start_y[k * stride + i];
    }
    const WidePixel<n> pixel = iterate<F>(x, y);
    step[i] = pixel.step;
    for (int k = 0; k < n; ++k) {
      last_x[k * stride + i] = pixel.x.part[k];
      last_y[k * stride + i] = pixel.y.part[k];
    }
  }
}

template <class... F>
constexpr WideKernelSet wide_pixel_kernel_set(FormulaList<F...>) {
  return {"pixel",
          {{{&wide_pixel_kernel<F, 2>...},
            {&wide_pixel_kernel<F, 3>...},
            {&wide_pixel_kernel<F, 4>...}}}};
}

constexpr WideKernelSet wide_one_pixel_at_a_time = wide_pixel_kernel_set(CatalogueFormulas{});

template <class... F>
constexpr KernelSet pixel_kernel_set(FormulaList<F...>) {
  return {"pixel", {&pixel_kernel<F>...}, &divide_each, &wide_one_pixel_at_a_time};
}

constexpr KernelSet one_pixel_at_a_time = pixel_kernel_set(CatalogueFormulas{});

}  // namespace

const KernelSet& pixel_kernels() { return one_pixel_at_a_time; }

const KernelSet& kernels_in_force() {
  if (lane_setting != Lanes::sse2 && avx2_kernels() != nullptr && cpu_has_avx2())
    return *avx2_kernels();
  if (sse2_kernels() != nullptr) return *sse2_kernels();
  return one_pixel_at_a_time;
}

void set_render_lanes(Lanes lanes) { lane_setting = lanes; }

}  // namespace engine
