// The pixel lanes on SSE2: two doubles a vector, on every x86-64 CPU.
#include "render/kernels.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "render/lanes.h"

namespace {

struct MASK2 {
  __m128d bits;  // all ones in a lane that is set
};

struct LANES2 {
  static constexpr int width = 2;
  __m128d v;

  LANES2() = default;
  LANES2(double d) : v(_mm_set1_pd(d)) {}  // NOLINT: constants broadcast
  explicit LANES2(__m128d lanes) : v(lanes) {}

  static LANES2 load(const double* p) { return LANES2(_mm_loadu_pd(p)); }
  static MASK2 lanesbelow(int n) {
    const __m128d index = _mm_set_pd(1, 0);
    return {_mm_cmplt_pd(index, _mm_set1_pd(n))};
  }
};

inline LANES2 operator+(LANES2 a, LANES2 b) { return LANES2(_mm_add_pd(a.v, b.v)); }
inline LANES2 operator-(LANES2 a, LANES2 b) { return LANES2(_mm_sub_pd(a.v, b.v)); }
inline LANES2 operator*(LANES2 a, LANES2 b) { return LANES2(_mm_mul_pd(a.v, b.v)); }
inline LANES2 operator/(LANES2 a, LANES2 b) { return LANES2(_mm_div_pd(a.v, b.v)); }

// cmpltpd is ordered: a NaN lane compares false, as it does in C++.
inline MASK2 lessthan(LANES2 a, LANES2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline MASK2 both(MASK2 a, MASK2 b) { return {_mm_and_pd(a.bits, b.bits)}; }
inline MASK2 butnot(MASK2 a, MASK2 b) { return {_mm_andnot_pd(b.bits, a.bits)}; }
inline bool anyset(MASK2 m) { return _mm_movemask_pd(m.bits) != 0; }
// SSE2 has no blend: the two sides masked and joined.
inline LANES2 select(MASK2 m, LANES2 a, LANES2 b) {
  return LANES2(_mm_or_pd(_mm_and_pd(m.bits, a.v), _mm_andnot_pd(m.bits, b.v)));
}
// The lanes of `a` where the mask is set, 0 elsewhere.
inline LANES2 onlywhere(MASK2 m, LANES2 a) { return LANES2(_mm_and_pd(m.bits, a.v)); }
inline LANES2 absolute(LANES2 a) { return LANES2(_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)); }

inline LANES2 floordenominator(const LANES2& d) {
  return select(lessthan(absolute(d), render::denominator_floor), LANES2(render::denominator_floor), d);
}
// For d >= +0 or -0 or NaN: maxpd(floor, d) is floor when floor > d, else d,
// and d when d is a NaN (maxpd returns its second operand then), which is
// what the select above gives for every such d.
inline LANES2 floornonnegative(const LANES2& d) {
  return LANES2(_mm_max_pd(_mm_set1_pd(render::denominator_floor), d.v));
}

inline void store(double* p, LANES2 a) { _mm_storeu_pd(p, a.v); }
inline void storesteps(int* p, LANES2 a) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(a.v));
}

template <class... F>
constexpr KERNELS kerneltable(render::formulalist<F...>) {
  return {&render::iteratelanes<F, LANES2>...};
}

constexpr KERNELS kernels = kerneltable(render::catalogueformulas{});

}  // namespace

const KERNELS* sse2kernels() { return &kernels; }

#else

const KERNELS* sse2kernels() { return nullptr; }

#endif
