// The pixel lanes on AVX2: four doubles a vector.
//
// Everything from the formulas down is compiled here for AVX2 by the target
// pragma, and only here: the vector type lives in an anonymous namespace, so
// every template instantiated for it stays in this file, and the one symbol
// it exports, avx2kernels, is called only once the CPU has said it has
// AVX2. The standard headers come before the pragma and keep their
// ordinary code; the formula headers come after it and must not be
// included earlier, or their templates would be compiled without AVX2.
//
// Why intrinsics under a target pragma: the formulas stay plain C++
// templates that any vector type with the arithmetic operators can run,
// the code for each instruction set is chosen at run time by one CPU test,
// nothing outside the Debian toolchain is needed, and every instruction is
// one whose rounding is IEEE's (add, subtract, multiply, divide, compare,
// blend, max): no approximation can slip in.
#include "render/kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "render/lanes.h"

namespace {

struct MASK4 {
  __m256d bits;  // all ones in a lane that is set
};

struct LANES4 {
  static constexpr int width = 4;
  __m256d v;

  LANES4() = default;
  LANES4(double d) : v(_mm256_set1_pd(d)) {}  // NOLINT: constants broadcast
  explicit LANES4(__m256d lanes) : v(lanes) {}

  static LANES4 load(const double* p) { return LANES4(_mm256_loadu_pd(p)); }
  static MASK4 lanesbelow(int n) {
    const __m256d index = _mm256_set_pd(3, 2, 1, 0);
    return {_mm256_cmp_pd(index, _mm256_set1_pd(n), _CMP_LT_OQ)};
  }
};

inline LANES4 operator+(LANES4 a, LANES4 b) { return LANES4(_mm256_add_pd(a.v, b.v)); }
inline LANES4 operator-(LANES4 a, LANES4 b) { return LANES4(_mm256_sub_pd(a.v, b.v)); }
inline LANES4 operator*(LANES4 a, LANES4 b) { return LANES4(_mm256_mul_pd(a.v, b.v)); }
inline LANES4 operator/(LANES4 a, LANES4 b) { return LANES4(_mm256_div_pd(a.v, b.v)); }

// Ordered comparison: a NaN lane compares false, as it does in C++.
inline MASK4 lessthan(LANES4 a, LANES4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
inline MASK4 both(MASK4 a, MASK4 b) { return {_mm256_and_pd(a.bits, b.bits)}; }
inline MASK4 butnot(MASK4 a, MASK4 b) { return {_mm256_andnot_pd(b.bits, a.bits)}; }
inline bool anyset(MASK4 m) { return _mm256_movemask_pd(m.bits) != 0; }
// The blend written out: the compiler would otherwise turn the mask back
// into a comparison of its sign bits, an extra instruction on a busy port.
inline LANES4 select(MASK4 m, LANES4 a, LANES4 b) {
  __m256d r;
  __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(b.v), "x"(a.v), "x"(m.bits));
  return LANES4(r);
}
// fabs: the sign bit cleared, as the C library does.
inline LANES4 absolute(LANES4 a) { return LANES4(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)); }

inline LANES4 floordenominator(const LANES4& d) {
  return select(lessthan(absolute(d), render::denominator_floor), LANES4(render::denominator_floor), d);
}
// For d >= +0 or -0 or NaN: maxpd(floor, d) is floor when floor > d, else d,
// and d when d is a NaN (maxpd returns its second operand then), which is
// what the select above gives for every such d.
inline LANES4 floornonnegative(const LANES4& d) {
  return LANES4(_mm256_max_pd(_mm256_set1_pd(render::denominator_floor), d.v));
}

inline void store(double* p, LANES4 a) { _mm256_storeu_pd(p, a.v); }

// Step counts, a 64-bit integer a lane: counted by one integer subtraction
// of the mask, where counting in doubles took an and and an add on the
// floating-point pipes that the update needs.
struct COUNTS4 {
  __m256i v;
};
// 1 where the mask is set, 0 elsewhere.
inline COUNTS4 firstcounts(MASK4 m) {
  return {_mm256_and_si256(_mm256_castpd_si256(m.bits), _mm256_set1_epi64x(1))};
}
// One more where the mask is set: a set lane is -1 as an integer.
inline COUNTS4 countwhere(COUNTS4 c, MASK4 m) {
  return {_mm256_sub_epi64(c.v, _mm256_castpd_si256(m.bits))};
}
inline MASK4 below(COUNTS4 c, int n) {
  return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(n), c.v))};
}
// The low halves of the lanes, which hold the counts whole (0 to 256).
inline void storesteps(int* p, COUNTS4 c) {
  const __m256i low = _mm256_permutevar8x32_epi32(c.v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(low));
}

template <class... F>
constexpr KERNELS kerneltable(render::formulalist<F...>) {
  return {&render::iteratelanes<F, LANES4>...};
}

constexpr KERNELS kernels = kerneltable(render::catalogueformulas{});

}  // namespace

const KERNELS* avx2kernels() { return &kernels; }

#pragma GCC pop_options

#else

const KERNELS* avx2kernels() { return nullptr; }

#endif
