// SPDX-License-Identifier: GPL-3.0-or-later
// The vector type of the lanes on SSE2: two doubles a vector, on every x86-64 CPU; its masks and
// its step counts. Included inside the unit's target region by the files that compile lane loops
// for it (engine/lanes_sse2.cpp, engine/perturbation_sse2.cpp), after the unit's intrinsics header;
// its definitions are each file's own.
#pragma once

namespace engine {
namespace {

struct Mask2 {
  __m128d bits;  // all ones in a lane that is set
};

struct Lanes2 {
  static constexpr int width = 2;
  __m128d v;

  Lanes2() = default;
  Lanes2(double d) : v(_mm_set1_pd(d)) {}  // NOLINT: constants broadcast
  explicit Lanes2(__m128d lanes) : v(lanes) {}

  static Lanes2 load(const double* p) { return Lanes2(_mm_loadu_pd(p)); }
  static Mask2 lanes_below(int n) {
    const __m128d index = _mm_set_pd(1, 0);
    return {_mm_cmplt_pd(index, _mm_set1_pd(n))};
  }
};

inline Lanes2 operator+(Lanes2 a, Lanes2 b) { return Lanes2(_mm_add_pd(a.v, b.v)); }
inline Lanes2 operator-(Lanes2 a, Lanes2 b) { return Lanes2(_mm_sub_pd(a.v, b.v)); }
inline Lanes2 operator*(Lanes2 a, Lanes2 b) { return Lanes2(_mm_mul_pd(a.v, b.v)); }
inline Lanes2 operator/(Lanes2 a, Lanes2 b) { return Lanes2(_mm_div_pd(a.v, b.v)); }

// cmpltpd is ordered: a NaN lane compares false, as it does in C++.
inline Mask2 less_than(Lanes2 a, Lanes2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline Mask2 both(Mask2 a, Mask2 b) { return {_mm_and_pd(a.bits, b.bits)}; }
inline Mask2 but_not(Mask2 a, Mask2 b) { return {_mm_andnot_pd(b.bits, a.bits)}; }
inline Mask2 either(Mask2 a, Mask2 b) { return {_mm_or_pd(a.bits, b.bits)}; }
inline bool any_set(Mask2 m) { return _mm_movemask_pd(m.bits) != 0; }
// SSE2 has no blend: the two sides masked and joined.
inline Lanes2 select(Mask2 m, Lanes2 a, Lanes2 b) {
  return Lanes2(_mm_or_pd(_mm_and_pd(m.bits, a.v), _mm_andnot_pd(m.bits, b.v)));
}
inline Lanes2 absolute(Lanes2 a) { return Lanes2(_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)); }
// maxpd: b when either is a NaN.
inline Lanes2 maximum(Lanes2 a, Lanes2 b) { return Lanes2(_mm_max_pd(a.v, b.v)); }

inline void store(double* p, Lanes2 a) { _mm_storeu_pd(p, a.v); }

// Step counts, a 64-bit integer a lane (0 to 256, so the high halves stay 0).
struct Counts2 {
  __m128i v;
};
inline Counts2 first_counts(Mask2 m) {
  return {_mm_and_si128(_mm_castpd_si128(m.bits), _mm_set1_epi64x(1))};
}
// One more where the mask is set: a set lane is -1 as an integer.
inline Counts2 count_where(Counts2 c, Mask2 m) {
  return {_mm_sub_epi64(c.v, _mm_castpd_si128(m.bits))};
}
// SSE2 compares 32-bit integers only: the low halves compared, and each
// result copied over its lane.
inline Mask2 below(Counts2 c, int n) {
  const __m128i low = _mm_cmpgt_epi32(_mm_set1_epi32(n), c.v);
  return {_mm_castsi128_pd(_mm_shuffle_epi32(low, _MM_SHUFFLE(2, 2, 0, 0)))};
}
inline void store_steps(int* p, Counts2 c) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi32(c.v, _MM_SHUFFLE(2, 0, 2, 0)));
}

}  // namespace
}  // namespace engine
