// SPDX-License-Identifier: GPL-3.0-or-later
// The vector type of the lanes on NEON: two doubles a vector, on every AArch64 CPU; its masks and
// its step counts. Included inside the unit's target region by the files that compile lane loops
// for it (engine/lanes_neon.cpp, engine/perturbation_neon.cpp), after the unit's intrinsics header;
// its definitions are each file's own.
#pragma once

namespace engine {
namespace {

struct Mask2 {
  uint64x2_t bits;  // all ones in a lane that is set
};

struct Lanes2 {
  static constexpr int width = 2;
  float64x2_t v;

  Lanes2() = default;
  Lanes2(double d) : v(vdupq_n_f64(d)) {}  // NOLINT: constants broadcast
  explicit Lanes2(float64x2_t lanes) : v(lanes) {}

  static Lanes2 load(const double* p) { return Lanes2(vld1q_f64(p)); }
  static Mask2 lanes_below(int n) {
    const float64x2_t index = {0.0, 1.0};
    return {vcltq_f64(index, vdupq_n_f64(n))};
  }
};

inline Lanes2 operator+(Lanes2 a, Lanes2 b) { return Lanes2(vaddq_f64(a.v, b.v)); }
inline Lanes2 operator-(Lanes2 a, Lanes2 b) { return Lanes2(vsubq_f64(a.v, b.v)); }
inline Lanes2 operator*(Lanes2 a, Lanes2 b) { return Lanes2(vmulq_f64(a.v, b.v)); }
inline Lanes2 operator/(Lanes2 a, Lanes2 b) { return Lanes2(vdivq_f64(a.v, b.v)); }

// fcmgt with the operands swapped: a NaN lane compares false, as in C++.
inline Mask2 less_than(Lanes2 a, Lanes2 b) { return {vcltq_f64(a.v, b.v)}; }
inline Mask2 both(Mask2 a, Mask2 b) { return {vandq_u64(a.bits, b.bits)}; }
inline Mask2 but_not(Mask2 a, Mask2 b) { return {vbicq_u64(a.bits, b.bits)}; }
inline Mask2 either(Mask2 a, Mask2 b) { return {vorrq_u64(a.bits, b.bits)}; }
inline bool any_set(Mask2 m) { return vmaxvq_u32(vreinterpretq_u32_u64(m.bits)) != 0; }
inline Lanes2 select(Mask2 m, Lanes2 a, Lanes2 b) { return Lanes2(vbslq_f64(m.bits, a.v, b.v)); }
// fabs clears the sign bit, as the C library does.
inline Lanes2 absolute(Lanes2 a) { return Lanes2(vabsq_f64(a.v)); }
inline Lanes2 maximum(Lanes2 a, Lanes2 b) { return Lanes2(vmaxq_f64(a.v, b.v)); }

inline void store(double* p, Lanes2 a) { vst1q_f64(p, a.v); }

// Step counts, a 64-bit integer a lane, counted by subtracting the mask.
struct Counts2 {
  uint64x2_t v;
};
inline Counts2 first_counts(Mask2 m) { return {vandq_u64(m.bits, vdupq_n_u64(1))}; }
// One more where the mask is set: a set lane is -1 as an integer.
inline Counts2 count_where(Counts2 c, Mask2 m) { return {vsubq_u64(c.v, m.bits)}; }
inline Mask2 below(Counts2 c, int n) { return {vcltq_u64(c.v, vdupq_n_u64(uint64_t(n)))}; }
// The counts (0 to 256) narrowed to 32 bits.
inline void store_steps(int* p, Counts2 c) { vst1_s32(p, vreinterpret_s32_u32(vmovn_u64(c.v))); }

}  // namespace
}  // namespace engine
