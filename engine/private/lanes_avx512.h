// SPDX-License-Identifier: GPL-3.0-or-later
// The vector type of the lanes on AVX-512: eight doubles a vector, the masks in mask registers; its
// masks and its step counts. Included inside the unit's target region by the files that compile
// lane loops for it (engine/lanes_avx512.cpp, engine/perturbation_avx512.cpp), after the unit's
// intrinsics header; its definitions are each file's own.
#pragma once

namespace engine {
namespace {

struct Mask8 {
  __mmask8 bits;  // bit i set for lane i
};

struct Lanes8 {
  static constexpr int width = 8;
  __m512d v;

  Lanes8() = default;
  Lanes8(double d) : v(_mm512_set1_pd(d)) {}  // NOLINT: constants broadcast
  explicit Lanes8(__m512d lanes) : v(lanes) {}

  static Lanes8 load(const double* p) { return Lanes8(_mm512_loadu_pd(p)); }
  static Mask8 lanes_below(int n) { return {__mmask8((1u << std::clamp(n, 0, width)) - 1)}; }
};

inline Lanes8 operator+(Lanes8 a, Lanes8 b) { return Lanes8(_mm512_add_pd(a.v, b.v)); }
inline Lanes8 operator-(Lanes8 a, Lanes8 b) { return Lanes8(_mm512_sub_pd(a.v, b.v)); }
inline Lanes8 operator*(Lanes8 a, Lanes8 b) { return Lanes8(_mm512_mul_pd(a.v, b.v)); }
inline Lanes8 operator/(Lanes8 a, Lanes8 b) { return Lanes8(_mm512_div_pd(a.v, b.v)); }

// Ordered comparison: a NaN lane compares false, as it does in C++.
inline Mask8 less_than(Lanes8 a, Lanes8 b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask8 both(Mask8 a, Mask8 b) { return {_kand_mask8(a.bits, b.bits)}; }
inline Mask8 but_not(Mask8 a, Mask8 b) { return {_kandn_mask8(b.bits, a.bits)}; }
inline Mask8 either(Mask8 a, Mask8 b) { return {_kor_mask8(a.bits, b.bits)}; }
inline bool any_set(Mask8 m) { return _kortestz_mask8_u8(m.bits, m.bits) == 0; }
// vblendmpd takes its second source where the mask is set.
inline Lanes8 select(Mask8 m, Lanes8 a, Lanes8 b) {
  return Lanes8(_mm512_mask_blend_pd(m.bits, b.v, a.v));
}
// The sign bit cleared, as fabs does.
inline Lanes8 absolute(Lanes8 a) { return Lanes8(_mm512_abs_pd(a.v)); }
// vmaxpd, as maxpd: b when either is a NaN. Written as the masked form with
// every lane set, the same instruction: GCC's unmasked intrinsic merges into
// a vector that it leaves uninitialised, and then warns of it.
inline Lanes8 maximum(Lanes8 a, Lanes8 b) {
  return Lanes8(_mm512_maskz_max_pd(__mmask8(0xFF), a.v, b.v));
}

inline void store(double* p, Lanes8 a) { _mm512_storeu_pd(p, a.v); }

struct Counts8 {
  __m256i v;  // lane i's count in 32-bit element i
};
inline Counts8 first_counts(Mask8 m) { return {_mm256_maskz_set1_epi32(m.bits, 1)}; }
inline Counts8 count_where(Counts8 c, Mask8 m) {
  return {_mm256_mask_add_epi32(c.v, m.bits, c.v, _mm256_set1_epi32(1))};
}
inline Mask8 below(Counts8 c, int n) {
  return {_mm256_cmpgt_epi32_mask(_mm256_set1_epi32(n), c.v)};
}
inline void store_steps(int* p, Counts8 c) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), c.v);
}

}  // namespace
}  // namespace engine
