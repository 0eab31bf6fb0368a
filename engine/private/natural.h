// SPDX-License-Identifier: GPL-3.0-or-later
// Big natural numbers for the exact decimal conversions (engine/decimal.cpp):
// 32-bit limbs from the lowest, with the few operations that those need, by
// plain schoolbook arithmetic, as they run once per window, never per pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

class Natural {
 public:
  Natural() = default;
  explicit Natural(uint64_t v) {
    while (v != 0) {
      limbs_.push_back(uint32_t(v));
      v >>= 32;
    }
  }

  bool zero() const { return limbs_.empty(); }

  int bits() const {
    if (zero()) return 0;
    return int(limbs_.size() - 1) * 32 + (32 - __builtin_clz(limbs_.back()));
  }

  uint32_t lowest_limb() const { return limb(0); }

  // The value to about a double's precision, as its leading 64 bits times
  // 2^scale.
  double approximately(int& scale) const {
    scale = std::max(bits() - 64, 0);
    const Natural top = shifted_right(scale);
    return double(uint64_t(top.limb(1)) << 32 | top.limb(0));
  }

  // this · factor + addend.
  void multiply_add(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : limbs_) {
      carry += uint64_t(limb) * factor;
      limb = uint32_t(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(uint32_t(carry));
    trim();
  }

  // this % divisor, leaving this / divisor.
  uint32_t divide(uint32_t divisor) {
    uint64_t rest = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      rest = (rest << 32) | limbs_[i];
      limbs_[i] = uint32_t(rest / divisor);
      rest %= divisor;
    }
    trim();
    return uint32_t(rest);
  }

  Natural shifted_left(int count) const {
    if (zero() || count == 0) return *this;
    Natural r;
    r.limbs_.assign(size_t(count / 32), 0);
    const int bits = count % 32;
    uint32_t carry = 0;
    for (uint32_t limb : limbs_) {
      r.limbs_.push_back(bits == 0 ? limb : (limb << bits) | carry);
      carry = bits == 0 ? 0 : limb >> (32 - bits);
    }
    if (carry != 0) r.limbs_.push_back(carry);
    return r;
  }

  Natural shifted_right(int count) const {
    Natural r;
    const size_t skip = size_t(count / 32);
    if (skip >= limbs_.size()) return r;
    const int bits = count % 32;
    for (size_t i = skip; i < limbs_.size(); ++i) {
      const uint64_t pair =
          limbs_[i] | (i + 1 < limbs_.size() ? uint64_t(limbs_[i + 1]) << 32 : uint64_t{0});
      r.limbs_.push_back(uint32_t(pair >> bits));
    }
    r.trim();
    return r;
  }

  // The bits below 2^count.
  Natural low_bits(int count) const {
    Natural r;
    r.limbs_.assign(limbs_.begin(), limbs_.begin() + std::min(limbs_.size(), size_t(count / 32)));
    if (size_t(count / 32) < limbs_.size() && count % 32 != 0)
      r.limbs_.push_back(limbs_[size_t(count / 32)] & ((uint32_t{1} << (count % 32)) - 1));
    r.trim();
    return r;
  }

  friend int compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

  friend Natural operator+(const Natural& a, const Natural& b) {
    Natural r;
    uint64_t carry = 0;
    for (size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()); ++i) {
      carry += uint64_t(a.limb(i)) + b.limb(i);
      r.limbs_.push_back(uint32_t(carry));
      carry >>= 32;
    }
    if (carry != 0) r.limbs_.push_back(uint32_t(carry));
    return r;
  }

  // a - b for a >= b.
  friend Natural operator-(const Natural& a, const Natural& b) {
    Natural r;
    int64_t borrow = 0;
    for (size_t i = 0; i < a.limbs_.size(); ++i) {
      int64_t d = int64_t(a.limbs_[i]) - b.limb(i) - borrow;
      borrow = d < 0;
      if (d < 0) d += int64_t{1} << 32;
      r.limbs_.push_back(uint32_t(d));
    }
    r.trim();
    return r;
  }

  friend Natural operator*(const Natural& a, uint64_t factor) {
    Natural low = a, high = a;
    low.multiply_add(uint32_t(factor), 0);
    high.multiply_add(uint32_t(factor >> 32), 0);
    return low + high.shifted_left(32);
  }

 private:
  uint32_t limb(size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;  // from the lowest
};

inline Natural power_of_ten(int exponent) {
  Natural r(1);
  for (int k = 0; k < exponent; ++k) r.multiply_add(10, 0);
  return r;
}

}  // namespace engine
