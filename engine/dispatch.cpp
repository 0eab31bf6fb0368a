#include "engine/dispatch.h"

#include "engine/formulas.h"
#include "engine/picture.h"
#include "engine/pixel.h"

namespace engine {
namespace {

Lanes lane_setting = Lanes::best;

bool cpu_has_avx2() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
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

template <class... F>
constexpr KernelSet pixel_kernel_set(FormulaList<F...>) {
  return {"pixel", {&pixel_kernel<F>...}, &divide_each};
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
