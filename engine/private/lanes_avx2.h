// SPDX-License-Identifier: GPL-3.0-or-later
// The vector type of the lanes on AVX2 with FMA: four doubles a vector; its masks and its
// step counts. Included inside the unit's target region by the files that
// compile lane loops for it (engine/lanes_avx2.cpp,
// engine/perturbation_avx2.cpp), after the unit's intrinsics header; its
// definitions are each file's own.
#pragma once

namespace engine {
namespace {

struct Mask4 {
  __m256d bits;  // all ones in a lane that is set
};

struct Lanes4 {
  static constexpr int width = 4;
  __m256d v;

  Lanes4() = default;
  Lanes4(double d) : v(_mm256_set1_pd(d)) {}  // NOLINT: constants broadcast
  explicit Lanes4(__m256d lanes) : v(lanes) {}

  static Lanes4 load(const double* p) { return Lanes4(_mm256_loadu_pd(p)); }
  static Mask4 lanes_below(int n) {
    const __m256d index = _mm256_set_pd(3, 2, 1, 0);
    return {_mm256_cmp_pd(index, _mm256_set1_pd(n), _CMP_LT_OQ)};
  }
};

inline Lanes4 operator+(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_add_pd(a.v, b.v)); }
inline Lanes4 operator-(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_sub_pd(a.v, b.v)); }
inline Lanes4 operator*(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_mul_pd(a.v, b.v)); }
inline Lanes4 operator/(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_div_pd(a.v, b.v)); }

// Ordered comparisons: a NaN lane compares false, as it does in C++.
inline Mask4 less_than(Lanes4 a, Lanes4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask4 both(Mask4 a, Mask4 b) { return {_mm256_and_pd(a.bits, b.bits)}; }
inline Mask4 but_not(Mask4 a, Mask4 b) { return {_mm256_andnot_pd(b.bits, a.bits)}; }
inline Mask4 either(Mask4 a, Mask4 b) { return {_mm256_or_pd(a.bits, b.bits)}; }
inline bool any_set(Mask4 m) { return _mm256_movemask_pd(m.bits) != 0; }
// The blend written out: the compiler would otherwise turn the mask back
// into a comparison of its sign bits, an extra instruction on a busy port.
inline Lanes4 select(Mask4 m, Lanes4 a, Lanes4 b) {
  __m256d r;
  __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(b.v), "x"(a.v), "x"(m.bits));
  return Lanes4(r);
}
// fabs: the sign bit cleared, as the C library does.
inline Lanes4 absolute(Lanes4 a) { return Lanes4(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)); }
// maxpd: b when either is a NaN.
inline Lanes4 maximum(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_max_pd(a.v, b.v)); }

inline void store(double* p, Lanes4 a) { _mm256_storeu_pd(p, a.v); }

// Step counts, a 64-bit integer a lane: counted by one integer subtraction
// of the mask, where counting in doubles took an and and an add on the
// floating-point pipes that the update needs.
struct Counts4 {
  __m256i v;
};
// 1 where the mask is set, 0 elsewhere.
inline Counts4 first_counts(Mask4 m) {
  return {_mm256_and_si256(_mm256_castpd_si256(m.bits), _mm256_set1_epi64x(1))};
}
// One more where the mask is set: a set lane is -1 as an integer.
inline Counts4 count_where(Counts4 c, Mask4 m) {
  return {_mm256_sub_epi64(c.v, _mm256_castpd_si256(m.bits))};
}
inline Mask4 below(Counts4 c, int n) {
  return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(n), c.v))};
}
// The low halves of the lanes, which hold the counts whole (0 to 256).
inline void store_steps(int* p, Counts4 c) {
  const __m256i low = _mm256_permutevar8x32_epi32(c.v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(low));
}

}  // namespace
}  // namespace engine
