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

// Step counts, a 64-bit integer a lane (0 to 256, so the high halves stay 0).
struct COUNTS2 {
  __m128i v;
};
inline COUNTS2 firstcounts(MASK2 m) {
  return {_mm_and_si128(_mm_castpd_si128(m.bits), _mm_set1_epi64x(1))};
}
// One more where the mask is set: a set lane is -1 as an integer.
inline COUNTS2 countwhere(COUNTS2 c, MASK2 m) {
  return {_mm_sub_epi64(c.v, _mm_castpd_si128(m.bits))};
}
// SSE2 compares 32-bit integers only: the low halves compared, and each
// result copied over its lane.
inline MASK2 below(COUNTS2 c, int n) {
  const __m128i low = _mm_cmpgt_epi32(_mm_set1_epi32(n), c.v);
  return {_mm_castsi128_pd(_mm_shuffle_epi32(low, _MM_SHUFFLE(2, 2, 0, 0)))};
}
inline void storesteps(int* p, COUNTS2 c) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi32(c.v, _MM_SHUFFLE(2, 0, 2, 0)));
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
