// SPDX-License-Identifier: GPL-3.0-or-later
// The vector type of the lanes on WebAssembly's SIMD: two doubles a vector; its masks and its
// step counts. Included inside the unit's target region by the files that
// compile lane loops for it (engine/lanes_wasm.cpp,
// engine/perturbation_wasm.cpp), after the unit's intrinsics header; its
// definitions are each file's own.
#pragma once

namespace engine {
namespace {

struct Mask2 {
  v128_t bits;  // all ones in a lane that is set
};

struct Lanes2 {
  static constexpr int width = 2;
  v128_t v;

  Lanes2() = default;
  Lanes2(double d) : v(wasm_f64x2_splat(d)) {}  // NOLINT: constants broadcast
  explicit Lanes2(v128_t lanes) : v(lanes) {}

  static Lanes2 load(const double* p) { return Lanes2(wasm_v128_load(p)); }
  static Mask2 lanes_below(int n) {
    return {wasm_f64x2_lt(wasm_f64x2_make(0.0, 1.0), wasm_f64x2_splat(n))};
  }
};

inline Lanes2 operator+(Lanes2 a, Lanes2 b) { return Lanes2(wasm_f64x2_add(a.v, b.v)); }
inline Lanes2 operator-(Lanes2 a, Lanes2 b) { return Lanes2(wasm_f64x2_sub(a.v, b.v)); }
inline Lanes2 operator*(Lanes2 a, Lanes2 b) { return Lanes2(wasm_f64x2_mul(a.v, b.v)); }
inline Lanes2 operator/(Lanes2 a, Lanes2 b) { return Lanes2(wasm_f64x2_div(a.v, b.v)); }

// f64x2.lt is ordered: a NaN lane compares false, as in C++.
inline Mask2 less_than(Lanes2 a, Lanes2 b) { return {wasm_f64x2_lt(a.v, b.v)}; }
inline Mask2 both(Mask2 a, Mask2 b) { return {wasm_v128_and(a.bits, b.bits)}; }
inline Mask2 but_not(Mask2 a, Mask2 b) { return {wasm_v128_andnot(a.bits, b.bits)}; }
inline Mask2 either(Mask2 a, Mask2 b) { return {wasm_v128_or(a.bits, b.bits)}; }
inline bool any_set(Mask2 m) { return wasm_v128_any_true(m.bits); }
inline Lanes2 select(Mask2 m, Lanes2 a, Lanes2 b) {
  return Lanes2(wasm_v128_bitselect(a.v, b.v, m.bits));
}
// The sign bit cleared, as fabs does.
inline Lanes2 absolute(Lanes2 a) { return Lanes2(wasm_f64x2_abs(a.v)); }
// pmax(x, y) is x < y ? y : x, so pmax(b, a) is maxpd's rule: a where
// a > b, else b (so b when either is a NaN).
inline Lanes2 maximum(Lanes2 a, Lanes2 b) { return Lanes2(wasm_f64x2_pmax(b.v, a.v)); }

inline void store(double* p, Lanes2 a) { wasm_v128_store(p, a.v); }

// Step counts, a 64-bit integer a lane, counted by subtracting the mask.
struct Counts2 {
  v128_t v;
};
inline Counts2 first_counts(Mask2 m) { return {wasm_v128_and(m.bits, wasm_i64x2_splat(1))}; }
// One more where the mask is set: a set lane is -1 as an integer.
inline Counts2 count_where(Counts2 c, Mask2 m) { return {wasm_i64x2_sub(c.v, m.bits)}; }
inline Mask2 below(Counts2 c, int n) { return {wasm_i64x2_lt(c.v, wasm_i64x2_splat(n))}; }
// The low halves of the lanes, which hold the counts whole (0 to 256).
inline void store_steps(int* p, Counts2 c) {
  p[0] = wasm_i32x4_extract_lane(c.v, 0);
  p[1] = wasm_i32x4_extract_lane(c.v, 2);
}

}  // namespace
}  // namespace engine
