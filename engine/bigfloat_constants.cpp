// SPDX-License-Identifier: GPL-3.0-or-later
// pi and the half turn's cosines and sines at any precision, each rounded
// correctly: computed in fixed point, w bits after the point, as a natural
// number with a bound on its error in units of 2^-w; where the two ends of
// that interval round alike, that is the rounding of the exact value
// (none of them is a rounding boundary: pi and the sines and cosines of a
// non-zero rational are irrational); where not, again with 64 bits more.
//
// pi comes from Machin's formula, pi = 16 atan(1/5) - 4 atan(1/239). The
// half turn C = 3.14159265358 lies delta = pi - C, about 1e-11, below pi:
// cos C = -cos delta, sin C = sin delta, cos 2C = cos 2 delta and
// sin 2C = -sin 2 delta, whose Taylor series gain some 70 bits a term.
#include <cstdint>
#include <optional>

#include "engine/bigfloat.h"
#include "engine/private/natural.h"

namespace engine {
namespace {

// value · 2^-w with |exact - value · 2^-w| < error · 2^-w.
struct Fixed {
  Natural value;
  uint64_t error;
};

// atan(1/x) = sum over k of (-1)^k / ((2k + 1) x^(2k+1)). Each power is
// the exact floor of 2^w / x^(2k+1) (the floor of a floor's quotient is the
// floor of the whole quotient), each term the floor of its quotient, too
// low by less than a unit; the terms left out, once the power is 0, add up
// to less than one.
Fixed arctangent_of_inverse(Natural::Limb x, int64_t w) {
  Natural power = Natural::power_of_two(w);
  power.divide(x);
  Natural plus, minus;
  uint64_t terms = 0;
  for (Natural::Limb k = 0; !power.is_zero(); ++k, ++terms) {
    Natural term = power;
    term.divide(2 * k + 1);
    if (k % 2 == 0)
      plus = plus + term;
    else
      minus = minus + term;
    power.divide(x * x);
  }
  return {plus - minus, terms + 1};
}

Fixed pi_fixed(int64_t w) {
  const Fixed a = arctangent_of_inverse(5, w), b = arctangent_of_inverse(239, w);
  return {a.value * 16 - b.value * 4, 16 * a.error + 4 * b.error};
}

// The rounding of the value that `f` brackets, if both ends round alike.
std::optional<BigFloat> rounded(const Fixed& f, int64_t w, bool negative, int precision) {
  const Natural error(f.error);
  const Natural low = f.value - error, high = f.value + error;
  const BigFloat a = BigFloat::from_integer(low.limbs(), -w, negative, precision);
  const BigFloat b = BigFloat::from_integer(high.limbs(), -w, negative, precision);
  if (a == b && !a.is_zero()) return a;
  return std::nullopt;
}

// sin t (odd) or cos t (even) from t = t_fixed · 2^-w, |t| < 2^-30: each
// term the previous times t^2 / ((j + 1)(j + 2)), t^2 and every product
// and quotient truncated, which leaves each term within four units; t's
// own error passes on to the sine as it is and to the cosine much reduced.
Fixed sine_or_cosine(const Fixed& t, int64_t w, bool sine) {
  const Natural square = (t.value * t.value) >> w;
  Natural term = sine ? t.value : Natural::power_of_two(w);
  Natural plus, minus;
  uint64_t terms = 0;
  for (Natural::Limb j = sine ? 1 : 0; !term.is_zero(); j += 2, ++terms) {
    if (terms % 2 == 0)
      plus = plus + term;
    else
      minus = minus + term;
    term = (term * square) >> w;
    term.divide((j + 1) * (j + 2));
  }
  return {plus - minus, t.error + 4 * terms + 4};
}

}  // namespace

BigFloat pi(int precision) {
  for (int64_t guard = 64;; guard += 64) {
    const int64_t w = precision + guard;
    if (const auto r = rounded(pi_fixed(w), w, false, precision)) return *r;
  }
}

HalfTurnConstants half_turn_constants(int precision) {
  constexpr double half_turn = 3.14159265358;
  // C = mantissa · 2^-51 exactly: a double in [2, 4).
  const Natural::Limb c_mantissa = Natural::Limb(half_turn * 0x1p51);
  // delta is some 2^-36 and its remainder after rounding pi/2 some 2^-p:
  // the fixed point reaches that far below them.
  for (int64_t guard = 64;; guard += 64) {
    const int64_t w = 2 * int64_t(precision) + guard + 40;
    const Fixed p = pi_fixed(w);
    const Fixed delta{p.value - (Natural(c_mantissa) << (w - 51)), p.error};
    const Fixed twice{delta.value * 2, 2 * delta.error};
    const auto cos_c = rounded(sine_or_cosine(delta, w, false), w, true, precision);
    const auto sin_c = rounded(sine_or_cosine(delta, w, true), w, false, precision);
    const auto cos_2c = rounded(sine_or_cosine(twice, w, false), w, false, precision);
    const auto sin_2c = rounded(sine_or_cosine(twice, w, true), w, true, precision);
    const auto pi_rounded = rounded(p, w, false, precision);
    if (!cos_c || !sin_c || !cos_2c || !sin_2c || !pi_rounded) continue;
    const BigFloat half_pi = ldexp(*pi_rounded, -1);
    // pi/2 - half_pi, from pi's interval: exact to the fixed point's last
    // bit, where both ends are held at w + 64 bits.
    const int exact = int(w + 64);
    const BigFloat pi_low = BigFloat::from_integer((p.value - Natural(p.error)).limbs(), -w, false, exact);
    const BigFloat pi_high = BigFloat::from_integer((p.value + Natural(p.error)).limbs(), -w, false, exact);
    const BigFloat rest_low = BigFloat(ldexp(pi_low, -1) - BigFloat(half_pi, exact), precision);
    const BigFloat rest_high = BigFloat(ldexp(pi_high, -1) - BigFloat(half_pi, exact), precision);
    if (!(rest_low == rest_high) || rest_low.is_zero()) continue;
    return {*cos_c, *sin_c, *cos_2c, *sin_2c, half_pi, rest_low};
  }
}

}  // namespace engine
