// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes that choose a type are computed at a double's precision on
// values of any range: BigFloat rounded to 53 bits, which is the doubles'
// own arithmetic wherever the doubles' range holds the window, so that the
// choice is the doubles' there to the last bit.
#include "engine/wide_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/bigfloat_decimal.h"

namespace engine {
namespace {

constexpr int double_bits = BigFloat::double_precision;
// Where the parts of the types of doubles end: the last place of the
// smallest double.
constexpr int64_t smallest_double_place = -1074;

BigFloat rounded_to_double(const BigFloat& v) { return BigFloat(v, double_bits); }

// The smaller pixel of a window's picture, along either axis, and the
// exponent of its largest coordinate (2^(e-1) <= |v| < 2^e), each to a
// double's precision.
struct Scale {
  BigFloat pixel;
  int64_t largest_exponent;
};

Scale scale_of(const WideWindow& window, int columns, int rows) {
  const BigFloat xcorner = rounded_to_double(window.xcorner);
  const BigFloat xside = rounded_to_double(window.xside);
  const BigFloat ycorner = rounded_to_double(window.ycorner);
  const BigFloat yside = rounded_to_double(window.yside);
  const BigFloat across = absolute(xside / double(columns)), down = absolute(yside / double(rows));
  BigFloat largest = absolute(xcorner);
  for (const BigFloat& v : {absolute(xcorner + xside), absolute(ycorner), absolute(ycorner + yside)})
    if (largest < v) largest = v;
  return {down < across ? down : across, largest.exponent()};
}

// Whether n doubles tell apart lines `pixel` apart at coordinates of
// exponent `largest_exponent`: by their margin above their last place there,
// a place that their parts reach.
bool tells_apart(const Scale& scale, int parts) {
  const int64_t last_place = scale.largest_exponent - int64_t(double_bits) * parts;
  const int margin = parts == 1 ? doubles_margin_bits : wide_margin_bits;
  return last_place >= smallest_double_place &&
         scale.pixel >= ldexp(BigFloat(1.0), last_place + margin);
}

// log10 of a value that is not zero: the C library's where it is a normal
// double, so that it is today's there to the last bit.
double log10_of(const BigFloat& v) {
  const double d = v.to_double();
  if (std::isnormal(d)) return std::log10(std::fabs(d));
  const int64_t e = v.exponent();
  return (double(e) + std::log2(std::fabs(ldexp(v, -e).to_double()))) * std::log10(2.0);
}

}  // namespace

WideWindow wide_window(const Window& window) {
  return {BigFloat(window.xcorner), BigFloat(window.xside), BigFloat(window.ycorner),
          BigFloat(window.yside)};
}

Window double_window(const WideWindow& window) {
  return {window.xcorner.to_double(), window.xside.to_double(), window.ycorner.to_double(),
          window.yside.to_double()};
}

Precision precision_needed(const WideWindow& window, int columns, int rows) {
  const Scale scale = scale_of(window, columns, rows);
  if (scale.pixel.is_zero()) return Precision::doubles;
  for (int parts = 1; parts <= 4; ++parts)
    if (tells_apart(scale, parts)) return Precision(parts);
  return Precision::big_float;
}

int report_decimals(const WideWindow& window, int columns, int rows) {
  constexpr int report_of_doubles = 14;
  if (precision_needed(window, columns, rows) == Precision::doubles) return report_of_doubles;
  const BigFloat pixel = scale_of(window, columns, rows).pixel;
  if (pixel.is_zero()) return report_of_doubles;
  return std::max(report_of_doubles, int(std::ceil(-log10_of(pixel))) + 2);
}

// ---- Text ------------------------------------------------------------------------------

int corner_precision(const BigFloat& xside, const BigFloat& yside) {
  constexpr int64_t reach_exponent = 5, guard_bits = 64;
  const BigFloat& smaller = BigFloat::compare_magnitudes(xside, yside) < 0 ? xside : yside;
  if (smaller.is_zero()) return double_bits;
  // The smaller side is at least 2^(exponent - 1).
  const int64_t bits = reach_exponent - (smaller.exponent() - 1) + guard_bits;
  return int(std::clamp<int64_t>(bits, double_bits, BigFloat::max_precision));
}

WideWindow read_window(const WindowTexts& texts) {
  WideWindow window;
  window.xside = read_bigfloat(texts[1]).value;
  window.yside = read_bigfloat(texts[3]).value;
  const int bits = corner_precision(window.xside, window.yside);
  window.xcorner = read_bigfloat_at_least(texts[0], bits).value;
  window.ycorner = read_bigfloat_at_least(texts[2], bits).value;
  return window;
}

WindowTexts window_texts(const WideWindow& window) {
  const int bits = corner_precision(window.xside, window.yside);
  return {decimal_text_at_least(window.xcorner, bits), decimal_text(window.xside),
          decimal_text_at_least(window.ycorner, bits), decimal_text(window.yside)};
}

WideWindow held_window(const WideWindow& window) {
  WideWindow held{{}, rounded_to_double(window.xside), {}, rounded_to_double(window.yside)};
  const int bits = corner_precision(held.xside, held.yside);
  held.xcorner = BigFloat(window.xcorner, bits);
  held.ycorner = BigFloat(window.ycorner, bits);
  return held;
}

}  // namespace engine
