// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/private/natural.h"

#include <algorithm>

namespace engine {

namespace {
// 10^19, the largest power of ten in a limb: decimal digits go in and out
// nineteen at a time.
constexpr Natural::Limb ten_to_19 = 10000000000000000000u;
// Must stay the exponent of ten_to_19, since digits() pads each chunk to this width.
constexpr int digits_per_limb = 19;
}  // namespace

// Square and multiply over the exponent's bits, from the lowest: for 10^5 (binary 101) the result
// takes 10, passes over 100, then takes 10^4. An exponent of zero or below gives 1.
Natural Natural::power(Limb base, int64_t exponent) {
  Natural result(1), square(base);
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result = result * square;
    // Skipped after the last bit, where the largest squaring of all would go unused.
    if (exponent > 1) square = square * square;
  }
  return result;
}

// Expects only '0' to '9'; an empty string gives zero. Chunks are cut from the front, so just the
// last can be short: 21 digits go in as 19, then as r * 100 plus the final two.
Natural Natural::from_digits(std::string_view digits) {
  Natural r;
  for (size_t at = 0; at < digits.size(); at += digits_per_limb) {
    const size_t count = std::min(digits.size() - at, size_t(digits_per_limb));
    // Neither overflows: after nineteen digits chunk is below 10^19 and scale is 10^19, under
    // 2^64.
    Limb chunk = 0, scale = 1;
    for (size_t k = 0; k < count; ++k) {
      chunk = chunk * 10 + Limb(digits[at + k] - '0');
      scale *= 10;
    }
    r = r * scale + Natural(chunk);
  }
  return r;
}

// Relies on the highest limb not being zero: limbs {0, 1} give 128 - 63 = 65.
int64_t Natural::bits() const {
  if (limbs_.empty()) return 0;
  return int64_t(limbs_.size()) * 64 - limbs::leading_zeros(limbs_.back());
}

int64_t Natural::trailing_zeros() const {
  for (size_t k = 0; k < limbs_.size(); ++k)
    if (limbs_[k] != 0) return 64 * int64_t(k) + limbs::trailing_zeros(limbs_[k]);
  return 0;
}

Natural operator+(const Natural& a, const Natural& b) {
  const Natural& longer = a.limbs_.size() >= b.limbs_.size() ? a : b;
  const Natural& shorter = &longer == &a ? b : a;
  Natural r = longer;
  if (shorter.limbs_.empty()) return r;
  const size_t n = shorter.limbs_.size();
  Natural::Limb carry = limbs::add(r.limbs_.data(), r.limbs_.data(), shorter.limbs_.data(), n);
  carry = limbs::add_limb(r.limbs_.data() + n, r.limbs_.data() + n, r.limbs_.size() - n, carry);
  // No trim is needed: if the top limb wraps to zero, this carry becomes the new top.
  if (carry != 0) r.limbs_.push_back(carry);
  return r;
}

Natural operator-(const Natural& a, const Natural& b) {
  Natural r = a;
  const size_t n = b.limbs_.size();
  if (n == 0) return r;
  const Natural::Limb borrow = limbs::subtract(r.limbs_.data(), r.limbs_.data(), b.limbs_.data(), n);
  // The last borrow is dropped because a >= b makes it zero; the same condition keeps n within r's
  // limbs.
  limbs::subtract_limb(r.limbs_.data() + n, r.limbs_.data() + n, r.limbs_.size() - n, borrow);
  r.trim();
  return r;
}

Natural operator*(const Natural& a, const Natural& b) {
  Natural r;
  if (a.is_zero() || b.is_zero()) return r;
  r.limbs_.resize(a.limbs_.size() + b.limbs_.size());
  // Tests for the same object, not for equal values; power() reaches the faster kernel this way.
  if (&a == &b)
    limbs::square(r.limbs_.data(), a.limbs_.data(), a.limbs_.size());
  else if (a.limbs_.size() >= b.limbs_.size())
    limbs::multiply(r.limbs_.data(), a.limbs_.data(), a.limbs_.size(), b.limbs_.data(), b.limbs_.size());
  else
    limbs::multiply(r.limbs_.data(), b.limbs_.data(), b.limbs_.size(), a.limbs_.data(), a.limbs_.size());
  // The product may need one limb fewer than the two sizes together.
  r.trim();
  return r;
}

Natural operator*(const Natural& a, Natural::Limb b) {
  Natural r = a;
  if (r.is_zero()) return r;
  const Natural::Limb carry = limbs::multiply_limb(r.limbs_.data(), r.limbs_.data(), r.limbs_.size(), b);
  if (carry != 0) r.limbs_.push_back(carry);
  // Matters when b is 0, which leaves every limb zero.
  r.trim();
  return r;
}

Natural operator<<(const Natural& a, int64_t count) {
  Natural r;
  if (a.is_zero()) return r;
  const size_t whole = size_t(count / 64);
  const int rest = int(count % 64);
  r.limbs_.assign(whole, 0);
  r.limbs_.insert(r.limbs_.end(), a.limbs_.begin(), a.limbs_.end());
  // The kernel also shifts by 64 - rest, which is undefined for a rest of 0.
  if (rest != 0) {
    const Natural::Limb out =
        limbs::shift_left(r.limbs_.data() + whole, r.limbs_.data() + whole, a.limbs_.size(), rest);
    if (out != 0) r.limbs_.push_back(out);
  }
  return r;
}

Natural operator>>(const Natural& a, int64_t count) {
  Natural r;
  const size_t whole = size_t(count / 64);
  // Everything is shifted out; this also covers a zero operand.
  if (whole >= a.limbs_.size()) return r;
  r.limbs_.assign(a.limbs_.begin() + long(whole), a.limbs_.end());
  const int rest = int(count % 64);
  if (rest != 0) limbs::shift_right(r.limbs_.data(), r.limbs_.data(), r.limbs_.size(), rest);
  r.trim();
  return r;
}

int compare(const Natural& a, const Natural& b) {
  // With no zero limbs on top, the longer number is the larger.
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  return limbs::compare(a.limbs_.data(), b.limbs_.data(), a.limbs_.size());
}

Natural Natural::divide(const Natural& divisor) {
  Natural quotient;
  // The quotient is zero and this is already the remainder. Past here the dividend has at least as
  // many limbs as the divisor, as the long division requires.
  if (compare(*this, divisor) < 0) return quotient;
  // The long division reads the divisor's two highest limbs, so a single limb goes another way.
  if (divisor.limbs_.size() == 1) {
    quotient = *this;
    *this = Natural(quotient.divide(divisor.limbs_[0]));
    return quotient;
  }
  // Both shifted so that the divisor's top bit is set: the same quotient,
  // the remainder shifted as much.
  const int shift = limbs::leading_zeros(divisor.limbs_.back());
  Natural v = divisor << shift;
  Natural u = *this << shift;
  // m is taken before the push, which adds the extra limb u[m] that the kernel writes.
  const size_t m = u.limbs_.size(), n = v.limbs_.size();
  u.limbs_.push_back(0);
  quotient.limbs_.resize(m - n + 1);
  limbs::divide(quotient.limbs_.data(), u.limbs_.data(), m, v.limbs_.data(), n);
  u.limbs_.resize(n);
  u.trim();
  *this = u >> shift;
  quotient.trim();
  return quotient;
}

Natural::Limb Natural::divide(Limb d) {
  if (limbs_.empty()) return 0;
  // The dividend shifted with the divisor, so that its top bit is set.
  const int shift = limbs::leading_zeros(d);
  if (shift != 0) {
    const Limb out = limbs::shift_left(limbs_.data(), limbs_.data(), limbs_.size(), shift);
    // Pushed even when zero; the trim below drops it from the quotient.
    limbs_.push_back(out);
  }
  const Limb rest = limbs::divide_limb(limbs_.data(), limbs_.data(), limbs_.size(), d << shift);
  trim();
  // The remainder was scaled along with the dividend: 123 / 10 is shifted by 60, leaving 3 << 60,
  // which comes back as 3.
  return rest >> shift;
}

std::string Natural::digits() const {
  if (is_zero()) return "0";
  std::vector<Limb> chunks;  // from the lowest
  Natural rest = *this;
  while (!rest.is_zero()) chunks.push_back(rest.divide(ten_to_19));
  std::string text = std::to_string(chunks.back());
  for (size_t k = chunks.size() - 1; k-- > 0;) {
    const std::string chunk = std::to_string(chunks[k]);
    // Lower chunks keep their leading zeros: 10^19 + 5 splits into 5 and 1, and prints as 1,
    // eighteen zeros and 5.
    text += std::string(size_t(digits_per_limb) - chunk.size(), '0') + chunk;
  }
  return text;
}

}  // namespace engine
