// SPDX-License-Identifier: GPL-3.0-or-later
// Natural numbers as arrays of 64-bit limbs, the lowest first: the kernels
// under the binary floating-point type and its decimal text. Products of
// two limbs go through the compilers' 128-bit integers (GCC and clang have
// them on x86-64, AArch64 and WebAssembly); a division by a limb is two
// products by its reciprocal (Möller and Granlund, "Improved division by
// invariant integers"), so no 128-bit division runs but one per divisor.
//
// Every function takes lengths of at least one limb unless it says so, and
// a result may share its array with an operand where it says so.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine::limbs {

using Limb = std::uint64_t;
__extension__ typedef unsigned __int128 Pair;  // two limbs: high, low

inline constexpr int limb_bits = 64;
inline constexpr Limb top_bit = Limb{1} << 63;

inline int leading_zeros(Limb x) { return __builtin_clzll(x); }  // x != 0
inline int trailing_zeros(Limb x) { return __builtin_ctzll(x); }  // x != 0

inline Limb high(Pair p) { return Limb(p >> 64); }
inline Pair pair(Limb hi, Limb lo) { return Pair(hi) << 64 | lo; }

// a · b. WebAssembly multiplies 64 bits by 64 to the low 64 only, and the
// compiler makes a 128-bit product a call of its library's 128 by 128 bits;
// there four products of 32-bit halves, inline, are much faster.
inline Pair product(Limb a, Limb b) {
#if defined(__wasm__)
  const Limb a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
  const Limb low = a0 * b0, across = a0 * b1, down = a1 * b0;
  const Limb middle = (low >> 32) + uint32_t(across) + uint32_t(down);
  return pair(a1 * b1 + (across >> 32) + (down >> 32) + (middle >> 32), middle << 32 | uint32_t(low));
#else
  return Pair(a) * b;
#endif
}

inline bool is_zero(const Limb* a, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != 0) return false;
  return true;
}

inline void zero(Limb* r, size_t n) {
  for (size_t i = 0; i < n; ++i) r[i] = 0;
}

inline void copy(Limb* r, const Limb* a, size_t n) {
  for (size_t i = 0; i < n; ++i) r[i] = a[i];
}

// -1, 0 or 1 as a[0..n) is below, equal to or above b[0..n).
inline int compare(const Limb* a, const Limb* b, size_t n) {
  for (size_t i = n; i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// r = a + b (r may be a or b); the carry out.
inline Limb add(Limb* r, const Limb* a, const Limb* b, size_t n) {
  Limb carry = 0;
  for (size_t i = 0; i < n; ++i) {
    const Pair s = Pair(a[i]) + b[i] + carry;
    r[i] = Limb(s);
    carry = high(s);
  }
  return carry;
}

// r = a - b (r may be a or b); the borrow out.
inline Limb subtract(Limb* r, const Limb* a, const Limb* b, size_t n) {
  Limb borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    const Limb d = a[i] - b[i];
    const Limb next = (a[i] < b[i]) | (d < borrow);
    r[i] = d - borrow;
    borrow = next;
  }
  return borrow;
}

// r = a + b for a limb b (r may be a); the carry out. n may be 0.
inline Limb add_limb(Limb* r, const Limb* a, size_t n, Limb b) {
  for (size_t i = 0; i < n; ++i) {
    r[i] = a[i] + b;
    b = r[i] < b;
  }
  return b;
}

// r = a - b for a limb b (r may be a); the borrow out. n may be 0.
inline Limb subtract_limb(Limb* r, const Limb* a, size_t n, Limb b) {
  for (size_t i = 0; i < n; ++i) {
    const Limb d = a[i] - b;
    b = a[i] < b;
    r[i] = d;
  }
  return b;
}

// r = -a, two's complement (r may be a).
inline void negate(Limb* r, const Limb* a, size_t n) {
  Limb carry = 1;
  for (size_t i = 0; i < n; ++i) {
    r[i] = ~a[i] + carry;
    carry = carry & (r[i] == 0);
  }
}

// r = a · b for a limb b (r may be a); the high limb.
inline Limb multiply_limb(Limb* r, const Limb* a, size_t n, Limb b) {
  Limb carry = 0;
  for (size_t i = 0; i < n; ++i) {
    const Pair p = product(a[i], b) + carry;
    r[i] = Limb(p);
    carry = high(p);
  }
  return carry;
}

// r += a · b for a limb b; the carry out of r[n - 1]. The products'
// kernel: four limbs a round, so that the loop's own work does not come
// between the carries.
inline Limb add_product(Limb* r, const Limb* a, size_t n, Limb b) {
  Limb carry = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
#pragma GCC unroll 4
    for (size_t k = i; k < i + 4; ++k) {
      const Pair p = product(a[k], b) + r[k] + carry;
      r[k] = Limb(p);
      carry = high(p);
    }
  }
  for (; i < n; ++i) {
    const Pair p = product(a[i], b) + r[i] + carry;
    r[i] = Limb(p);
    carry = high(p);
  }
  return carry;
}

// r -= a · b for a limb b; the borrow out of r[n - 1].
inline Limb subtract_product(Limb* r, const Limb* a, size_t n, Limb b) {
  Limb borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    const Pair p = product(a[i], b) + borrow;
    const Limb low = Limb(p);
    borrow = high(p) + (r[i] < low);
    r[i] -= low;
  }
  return borrow;
}

// ---- Products ------------------------------------------------------------------------
// r[0..na+nb) = a · b, r[0..2n) = a · a; r shares no limb with a or b. A
// square takes each product of two different limbs once, doubles them and
// adds the squares of the limbs.
//
// With `skip`, only the products a_i · b_j with i + j >= skip: the columns
// of the product from `skip` up, short of what the columns below would
// carry into them, less than min(na, nb) + 1 units of column skip + 1 and
// so below one unit of column skip + 2; r[0..skip) is left as it was.

inline void multiply(Limb* r, const Limb* a, size_t na, const Limb* b, size_t nb, size_t skip = 0) {
  // The first row that reaches column `skip` sets the columns it covers,
  // each row its top column; the rows add into the rest.
  const size_t first = skip >= na ? skip - na + 1 : 0;
  for (size_t j = first; j < nb; ++j) {
    const size_t from = skip > j ? skip - j : 0;
    r[na + j] = j == first ? multiply_limb(r + j + from, a + from, na - from, b[j])
                           : add_product(r + j + from, a + from, na - from, b[j]);
  }
}

inline void square(Limb* r, const Limb* a, size_t n, size_t skip = 0) {
  zero(r + skip, 2 * n - skip);
  for (size_t i = 0; i + 1 < n; ++i) {
    const size_t from = std::max(i + 1, skip > i ? skip - i : 0);
    if (from < n) r[i + n] = add_product(r + i + from, a + from, n - from, a[i]);
  }
  Limb carry = 0;
  for (size_t k = skip; k < 2 * n; ++k) {
    const Limb doubled = r[k] << 1 | carry;
    carry = r[k] >> 63;
    r[k] = doubled;
  }
  Limb add_carry = 0;
  for (size_t i = (skip + 1) / 2; i < n; ++i) {
    const Pair s = product(a[i], a[i]);
    const Pair low = Pair(r[2 * i]) + Limb(s) + add_carry;
    r[2 * i] = Limb(low);
    const Pair hi = Pair(r[2 * i + 1]) + high(s) + high(low);
    r[2 * i + 1] = Limb(hi);
    add_carry = high(hi);
  }
}

// r = a << shift, 0 < shift < 64 (r may be a); the bits shifted out.
inline Limb shift_left(Limb* r, const Limb* a, size_t n, int shift) {
  const Limb out = a[n - 1] >> (64 - shift);
  for (size_t i = n - 1; i > 0; --i) r[i] = a[i] << shift | a[i - 1] >> (64 - shift);
  r[0] = a[0] << shift;
  return out;
}

// r = a >> shift, 0 < shift < 64 (r may be a); the bits shifted out, at
// the top of the result.
inline Limb shift_right(Limb* r, const Limb* a, size_t n, int shift) {
  const Limb out = a[0] << (64 - shift);
  for (size_t i = 0; i + 1 < n; ++i) r[i] = a[i] >> shift | a[i + 1] << (64 - shift);
  r[n - 1] = a[n - 1] >> shift;
  return out;
}

// ---- Division --------------------------------------------------------------------

// floor((2^128 - 1) / d) - 2^64 for d with its top bit set.
inline Limb reciprocal(Limb d) { return Limb(pair(~d, ~Limb{0}) / d); }

// (u1·2^64 + u0) / d for u1 < d, d with its top bit set and v its
// reciprocal: the quotient, and the remainder in `rest`.
inline Limb divide_pair(Limb& rest, Limb u1, Limb u0, Limb d, Limb v) {
  Pair q = product(v, u1) + pair(u1, u0);
  Limb q1 = high(q) + 1;
  const Limb q0 = Limb(q);
  Limb r = u0 - q1 * d;
  if (r > q0) {
    --q1;
    r += d;
  }
  if (r >= d) {
    ++q1;
    r -= d;
  }
  rest = r;
  return q1;
}

// q[0..n) = a / d for d with its top bit set (q may be a); the remainder.
inline Limb divide_limb(Limb* q, const Limb* a, size_t n, Limb d) {
  const Limb v = reciprocal(d);
  Limb rest = 0;
  for (size_t i = n; i-- > 0;) q[i] = divide_pair(rest, rest, a[i], d, v);
  return rest;
}

// Long division (Knuth's algorithm D) of u[0..m) by v[0..n), 2 <= n <= m,
// v's top limb with its top bit set; u has room for u[m], which is set to
// 0 here. The quotient goes to q[0..m-n], the remainder to u[0..n).
inline void divide(Limb* q, Limb* u, size_t m, const Limb* v, size_t n) {
  const Limb top = v[n - 1], next = v[n - 2];
  const Limb inverse = reciprocal(top);
  u[m] = 0;
  for (size_t j = m - n + 1; j-- > 0;) {
    Limb estimate, rest;
    bool rest_overflows = false;
    if (u[j + n] >= top) {  // then equal: the quotient digit is at most 2^64 - 1
      estimate = ~Limb{0};
      rest = u[j + n - 1] + top;
      rest_overflows = rest < top;
    } else {
      estimate = divide_pair(rest, u[j + n], u[j + n - 1], top, inverse);
    }
    // At most two steps make the estimate exact but for a rare last one.
    while (!rest_overflows && product(estimate, next) > pair(rest, u[j + n - 2])) {
      --estimate;
      rest += top;
      rest_overflows = rest < top;
    }
    const Limb borrow = subtract_product(u + j, v, n, estimate);
    const Limb highest = u[j + n];
    u[j + n] = highest - borrow;
    if (highest < borrow) {
      --estimate;
      u[j + n] += add(u + j, u + j, v, n);
    }
    q[j] = estimate;
  }
}

// ---- Working space ----------------------------------------------------------------

// Limbs for one operation's intermediate results: on the stack up to a
// size that every precision up to some eight thousand bits fits, beyond it
// from the heap, where the operation's cost dwarfs the allocation's.
template <size_t inline_count = 272>
class Scratch {
 public:
  explicit Scratch(size_t count) {
    if (count > inline_count) heap_ = std::make_unique<Limb[]>(count);
  }
  Limb* data() { return heap_ ? heap_.get() : inline_; }

 private:
  Limb inline_[inline_count];
  std::unique_ptr<Limb[]> heap_;
};

}  // namespace engine::limbs
