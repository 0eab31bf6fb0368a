// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the floating-point type: each operation forms its
// exact result as a natural number times a power of two (a sum, a product,
// or a quotient a limb longer than the result with a flag for a
// remainder), then rounds it once.
//
// A sum is exact in a window of limbs from the larger operand's top down
// to the lower of the two last bits. An operand lying wholly below both the
// larger one's last bit and two bits below the result's last place changes
// the rounding only by its sign, so it stands in as one bit just below that
// line: the window stays a few limbs wider than the result, whatever the
// operands' exponents.
#include "engine/bigfloat.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/private/limbs.h"

namespace engine {
namespace {

using limbs::Limb;

int valid_precision(int precision) {
  return std::clamp(precision, BigFloat::min_precision, BigFloat::max_precision);
}

// 64 bits of a[0..n) from bit `at` up; bits outside a are zero.
Limb bits_from(const Limb* a, size_t n, int64_t at) {
  const int64_t limb = at >> 6;  // a floor, also for negative `at`
  const int shift = int(at & 63);
  auto get = [&](int64_t k) { return k >= 0 && k < int64_t(n) ? a[k] : Limb{0}; };
  if (shift == 0) return get(limb);
  return get(limb) >> shift | get(limb + 1) << (64 - shift);
}

bool bit_at(const Limb* a, int64_t at) { return at >= 0 && (a[at >> 6] >> (at & 63) & 1) != 0; }

// Whether any bit of a below bit `at` is set.
bool any_below(const Limb* a, size_t n, int64_t at) {
  if (at <= 0) return false;
  const size_t limb = std::min(size_t(at >> 6), n);
  const int shift = int(at & 63);
  if (limb < n && shift != 0 && (a[limb] & ((Limb{1} << shift) - 1)) != 0) return true;
  return !limbs::is_zero(a, limb);
}

// Whether every bit of a below bit `at` is set (at <= 64 n).
bool all_below(const Limb* a, int64_t at) {
  const size_t limb = size_t(at >> 6);
  const int shift = int(at & 63);
  const Limb mask = (Limb{1} << shift) - 1;
  if (shift != 0 && (a[limb] & mask) != mask) return false;
  for (size_t k = 0; k < limb; ++k)
    if (a[k] != ~Limb{0}) return false;
  return true;
}

// Products of at least so many limbs leave out their lowest columns where
// the rounding can do without them.
constexpr size_t short_products_from = 8;

// An operand as magnitude and exponent: |v| = limbs · 2^(exponent - 64 n).
struct Operand {
  const Limb* limbs;
  size_t n;
  int64_t exponent;
  bool negative;
  int64_t lowest() const { return exponent - 64 * int64_t(n); }
};

}  // namespace

// ---- Values ------------------------------------------------------------------------

BigFloat::BigFloat(double d, int precision) : BigFloat(Unset{}, valid_precision(precision)) {
  if (d == 0 || !std::isfinite(d)) {
    negative_ = d == 0 && std::signbit(d);
    return;
  }
  negative_ = d < 0;
  int exponent;
  const double fraction = std::frexp(std::fabs(d), &exponent);
  const Limb mantissa = Limb(std::ldexp(fraction, 64));  // in [2^63, 2^64), exactly
  set_rounded(&mantissa, 1, exponent - 64, false);
}

BigFloat::BigFloat(const BigFloat& v, int precision) : BigFloat(Unset{}, valid_precision(precision)) {
  negative_ = v.negative_;
  if (!v.zero_) set_rounded(v.data(), size_t(v.limb_count()), v.exponent_ - 64 * v.limb_count(), false);
}

BigFloat::BigFloat(const double* parts, int n, int precision) : BigFloat() {
  // Wide enough for the exact sum: from the highest part's top to the
  // lowest part's last bit, and a carry for each addition.
  int64_t top = 0, bottom = 0;
  bool any = false;
  for (int k = 0; k < n; ++k) {
    if (parts[k] == 0 || !std::isfinite(parts[k])) continue;
    int exponent;
    std::frexp(parts[k], &exponent);
    top = any ? std::max<int64_t>(top, exponent) : exponent;
    bottom = any ? std::min<int64_t>(bottom, exponent - 53) : exponent - 53;
    any = true;
  }
  if (!any) {
    *this = BigFloat(n > 0 && std::isfinite(parts[0]) ? parts[0] : 0.0,
                     precision == 0 ? double_precision : precision);
    return;
  }
  const int exact = valid_precision(int(top - bottom) + n + 1);
  BigFloat total(0.0, exact);
  for (int k = 0; k < n; ++k)
    if (std::isfinite(parts[k])) total = sum(total, BigFloat(parts[k]), false, exact);
  if (precision != 0) {
    *this = BigFloat(total, precision);
    return;
  }
  if (total.zero_) {  // parts that cancel
    *this = BigFloat(total, double_precision);
    return;
  }
  // The fewest bits that hold the sum: down to its lowest bit that is set.
  const std::span<const Limb> m = total.mantissa();
  size_t lowest = 0;
  while (m[lowest] == 0) ++lowest;
  const int64_t lowest_bit = 64 * int64_t(lowest) + limbs::trailing_zeros(m[lowest]);
  const int significant = int(64 * int64_t(m.size()) - lowest_bit);
  *this = BigFloat(total, std::max(significant, int(double_precision)));
}

BigFloat BigFloat::from_integer(std::span<const Limb> magnitude, int64_t power_of_two, bool negative,
                                int precision) {
  BigFloat r(Unset{}, valid_precision(precision));
  r.negative_ = negative;
  if (!limbs::is_zero(magnitude.data(), magnitude.size()))
    r.set_rounded(magnitude.data(), magnitude.size(), power_of_two, false);
  return r;
}

BigFloat::BigFloat(const BigFloat& other)
    : precision_(other.precision_), negative_(other.negative_), zero_(other.zero_), exponent_(other.exponent_) {
  if (on_heap()) heap_ = new Limb[size_t(limb_count())];
  if (!zero_) limbs::copy(data(), other.data(), size_t(limb_count()));
}

BigFloat::BigFloat(BigFloat&& other) noexcept : BigFloat() { take(other); }

BigFloat& BigFloat::operator=(const BigFloat& other) {
  if (this == &other) return *this;
  if (on_heap() && (!other.on_heap() || limb_count() != other.limb_count())) {
    delete[] heap_;
    precision_ = double_precision;
  }
  if (other.on_heap() && !(on_heap() && limb_count() == other.limb_count()))
    heap_ = new Limb[size_t(other.limb_count())];
  precision_ = other.precision_;
  negative_ = other.negative_;
  zero_ = other.zero_;
  exponent_ = other.exponent_;
  if (!zero_) limbs::copy(data(), other.data(), size_t(limb_count()));
  return *this;
}

BigFloat& BigFloat::operator=(BigFloat&& other) noexcept {
  if (this == &other) return *this;
  if (on_heap()) delete[] heap_;
  take(other);
  return *this;
}

void BigFloat::take(BigFloat& other) noexcept {
  precision_ = other.precision_;
  negative_ = other.negative_;
  zero_ = other.zero_;
  exponent_ = other.exponent_;
  if (on_heap()) {
    heap_ = other.heap_;
    other.precision_ = double_precision;  // and so no more on the heap
    other.zero_ = true;
  } else if (!zero_) {
    limbs::copy(inline_, other.inline_, size_t(limb_count()));
  }
}

// ---- Rounding ------------------------------------------------------------------------

bool BigFloat::set_rounded(const Limb* magnitude, size_t n, int64_t scale, bool sticky, bool short_of_carries) {
  size_t top = n - 1;
  while (magnitude[top] == 0) --top;
  const int64_t leading = 64 * int64_t(top) + 63 - limbs::leading_zeros(magnitude[top]);
  const size_t count = size_t(limb_count());
  const int unused = int(64 * count) - precision_;
  // The bit of the magnitude that becomes the mantissa's bit 0, and the
  // one just below its last place.
  const int64_t base = leading + 1 - 64 * int64_t(count);
  const int64_t half_at = base + unused - 1;
  const bool half = bit_at(magnitude, half_at);
  const bool rest = sticky || any_below(magnitude, n, half_at);
  // A carry from below could reach the half or fill the rest.
  if (short_of_carries && (!rest || all_below(magnitude, half_at))) return false;
  zero_ = false;
  exponent_ = scale + leading + 1;
  Limb* out = data();
  if (base >= 0) {
    // The mantissa's limbs lie within the magnitude's, up to its top.
    const Limb* from = magnitude + (base >> 6);
    const int shift = int(base & 63);
    const size_t last = count - 1;
    if (shift == 0) {
      limbs::copy(out, from, count);
    } else {
      for (size_t i = 0; i < last; ++i) out[i] = from[i] >> shift | from[i + 1] << (64 - shift);
      out[last] = from[last] >> shift | (from + last + 1 < magnitude + n ? from[last + 1] << (64 - shift) : 0);
    }
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = bits_from(magnitude, n, base + 64 * int64_t(i));
  }
  out[0] &= ~Limb{0} << unused;
  const Limb unit = Limb{1} << unused;
  if (half && (rest || (out[0] & unit) != 0)) {
    if (limbs::add_limb(out, out, count, unit) != 0) {
      out[count - 1] = limbs::top_bit;
      ++exponent_;
    }
  }
  return true;
}

// ---- Arithmetic ----------------------------------------------------------------------

void BigFloat::add(BigFloat& r, const BigFloat& a, const BigFloat& b, bool subtract) {
  const bool b_negative = b.negative_ != subtract;
  if (a.zero_ || b.zero_) {
    if (a.zero_ && b.zero_) {
      r.negative_ = a.negative_ && b_negative;  // -0 only as the sum of two of them
      return;
    }
    const BigFloat& v = a.zero_ ? b : a;
    r.negative_ = a.zero_ ? b_negative : a.negative_;
    r.set_rounded(v.data(), size_t(v.limb_count()), v.exponent_ - 64 * v.limb_count(), false);
    return;
  }
  Operand x{a.data(), size_t(a.limb_count()), a.exponent_, a.negative_};
  Operand y{b.data(), size_t(b.limb_count()), b.exponent_, b_negative};
  if (x.exponent < y.exponent) std::swap(x, y);
  const int64_t seen = std::min(x.lowest(), x.exponent - r.precision_ - 2);
  const Limb lone = limbs::top_bit;
  if (y.exponent <= seen) y = {&lone, 1, seen, y.negative};
  const int64_t low = std::min(x.lowest(), y.lowest());
  const size_t width = size_t((x.exponent + 1 - low + 63) / 64);  // a bit for the carry
  limbs::Scratch<> scratch(width + y.n + 1);
  Limb* sum = scratch.data();
  Limb* shifted = sum + width;
  // x, then y, each at its place in the window.
  limbs::zero(sum, width);
  const int64_t x_offset = x.lowest() - low;
  const size_t x_at = size_t(x_offset >> 6);
  if ((x_offset & 63) == 0) {
    limbs::copy(sum + x_at, x.limbs, x.n);
  } else {
    const Limb out = limbs::shift_left(sum + x_at, x.limbs, x.n, int(x_offset & 63));
    if (x_at + x.n < width) sum[x_at + x.n] = out;
  }
  const int64_t y_offset = y.lowest() - low;
  const size_t y_at = size_t(y_offset >> 6);
  size_t yn = y.n;
  if ((y_offset & 63) == 0) {
    limbs::copy(shifted, y.limbs, y.n);
  } else {
    shifted[y.n] = limbs::shift_left(shifted, y.limbs, y.n, int(y_offset & 63));
    ++yn;
  }
  yn = std::min(yn, width - y_at);  // what lies above the window is zero
  bool negative = x.negative;
  if (x.negative == y.negative) {
    const Limb carry = limbs::add(sum + y_at, sum + y_at, shifted, yn);
    limbs::add_limb(sum + y_at + yn, sum + y_at + yn, width - y_at - yn, carry);
  } else {
    const Limb borrow = limbs::subtract(sum + y_at, sum + y_at, shifted, yn);
    if (limbs::subtract_limb(sum + y_at + yn, sum + y_at + yn, width - y_at - yn, borrow) != 0) {
      limbs::negate(sum, sum, width);
      negative = !negative;
    }
    if (limbs::is_zero(sum, width)) {
      r.negative_ = false;  // an exact zero of two opposite values is +0
      return;
    }
  }
  r.negative_ = negative;
  r.set_rounded(sum, width, low, false);
}

// The columns of a · b from `skip` up, a square's by its own method, the
// longer operand's limbs along each row.
void BigFloat::columns(Limb* product, const BigFloat& a, const BigFloat& b, size_t skip) {
  const size_t na = size_t(a.limb_count()), nb = size_t(b.limb_count());
  if (&a == &b)
    limbs::square(product, a.data(), na, skip);
  else if (na >= nb)
    limbs::multiply(product, a.data(), na, b.data(), nb, skip);
  else
    limbs::multiply(product, b.data(), nb, a.data(), na, skip);
}

void BigFloat::multiply(BigFloat& r, const BigFloat& a, const BigFloat& b) {
  r.negative_ = a.negative_ != b.negative_;
  if (a.zero_ || b.zero_) return;
  const size_t na = size_t(a.limb_count()), nb = size_t(b.limb_count());
  limbs::Scratch<> scratch(na + nb);
  Limb* product = scratch.data();
  const int64_t scale = a.exponent_ + b.exponent_ - 64 * int64_t(na + nb);
  // The columns from `skip` up, where what is missing lies over 60 bits
  // below the rounding's: nearly always enough to round.
  const size_t rn = size_t(r.limb_count());
  if (rn >= short_products_from && na + nb >= rn + 4) {
    const size_t skip = na + nb - rn - 3;
    columns(product, a, b, skip);
    if (r.set_rounded(product + skip + 2, na + nb - skip - 2, scale + 64 * int64_t(skip + 2), false, true))
      return;
  }
  columns(product, a, b, 0);
  r.set_rounded(product, na + nb, scale, false);
}

void BigFloat::divide(BigFloat& r, const BigFloat& a, const BigFloat& b) {
  r.negative_ = a.negative_ != b.negative_;
  if (a.zero_ || b.zero_) return;
  const size_t na = size_t(a.limb_count()), nb = size_t(b.limb_count());
  // The dividend shifted up by whole limbs so that the quotient has a limb
  // more than the result: every bit of it, and the rounding's, is exact.
  const size_t shift = size_t(std::max<int64_t>(0, int64_t(r.limb_count()) + 1 + int64_t(nb) - int64_t(na)));
  const size_t m = na + shift;
  limbs::Scratch<> scratch(2 * (m + 1));
  Limb* dividend = scratch.data();
  Limb* quotient = dividend + m + 1;
  limbs::zero(dividend, shift);
  limbs::copy(dividend + shift, a.data(), na);
  bool remainder;
  size_t quotient_limbs;
  if (nb == 1) {
    remainder = limbs::divide_limb(quotient, dividend, m, b.data()[0]) != 0;
    quotient_limbs = m;
  } else {
    limbs::divide(quotient, dividend, m, b.data(), nb);
    remainder = !limbs::is_zero(dividend, nb);
    quotient_limbs = m - nb + 1;
  }
  r.set_rounded(quotient, quotient_limbs,
                a.exponent_ - b.exponent_ - 64 * (int64_t(m) - int64_t(nb)), remainder);
}

// ---- Comparison and conversion -------------------------------------------------------

int BigFloat::compare_magnitudes(const BigFloat& a, const BigFloat& b) {
  if (a.zero_ || b.zero_) return a.zero_ && b.zero_ ? 0 : a.zero_ ? -1 : 1;
  if (a.exponent_ != b.exponent_) return a.exponent_ < b.exponent_ ? -1 : 1;
  const Limb* x = a.data();
  const Limb* y = b.data();
  const size_t na = size_t(a.limb_count()), nb = size_t(b.limb_count());
  const size_t common = std::min(na, nb);
  for (size_t i = 1; i <= common; ++i)
    if (x[na - i] != y[nb - i]) return x[na - i] < y[nb - i] ? -1 : 1;
  if (na > nb) return limbs::is_zero(x, na - common) ? 0 : 1;
  if (nb > na) return limbs::is_zero(y, nb - common) ? 0 : -1;
  return 0;
}

int BigFloat::compare(const BigFloat& a, const BigFloat& b) {
  if (a.zero_ && b.zero_) return 0;
  const bool a_negative = !a.zero_ && a.negative_, b_negative = !b.zero_ && b.negative_;
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  const int magnitudes = compare_magnitudes(a, b);
  return a_negative ? -magnitudes : magnitudes;
}

double BigFloat::to_double() const {
  const double sign = negative_ ? -1.0 : 1.0;
  if (zero_) return sign * 0.0;
  if (exponent_ > 1024) return sign * HUGE_VAL;
  // Bits the double keeps: 53, fewer among the subnormals.
  const int64_t kept = exponent_ >= -1021 ? 53 : exponent_ + 1074;
  if (kept < 0) return sign * 0.0;
  const size_t n = size_t(limb_count());
  const Limb top = data()[n - 1];
  const bool below = !limbs::is_zero(data(), n - 1);
  if (kept == 0)  // in [2^-1075, 2^-1074): half the least subnormal rounds to 0, the even one
    return sign * ((top != limbs::top_bit || below) ? std::ldexp(1.0, -1074) : 0.0);
  Limb mantissa = top >> (64 - kept);
  const Limb rest = top << kept;
  if ((rest >> 63) != 0 && ((rest << 1) != 0 || below || (mantissa & 1) != 0)) ++mantissa;
  return sign * std::ldexp(double(mantissa), int(exponent_ - kept));
}

}  // namespace engine
