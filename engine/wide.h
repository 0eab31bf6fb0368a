// SPDX-License-Identifier: GPL-3.0-or-later
// The number types wider than a double, one value at a time (the plain
// procedure, the web page): two, three and four doubles.
// Their arithmetic is engine/expansion.h's, with doubles as parts; the
// scalar comparisons here are its part-by-part comparison as a bool.
#pragma once

#include "engine/expansion.h"

namespace engine {

using DoubleDouble = Expansion<double, 2>;  // about 106 bits
using TripleDouble = Expansion<double, 3>;  // about 159 bits
using QuadDouble = Expansion<double, 4>;    // about 212 bits

template <int n>
inline bool operator<(const Expansion<double, n>& a, const Expansion<double, n>& b) {
  return less_than(a, b);
}
template <int n>
inline bool operator>(const Expansion<double, n>& a, const Expansion<double, n>& b) {
  return less_than(b, a);
}
template <int n>
inline bool operator<=(const Expansion<double, n>& a, const Expansion<double, n>& b) {
  return !less_than(b, a);
}
template <int n>
inline bool operator>=(const Expansion<double, n>& a, const Expansion<double, n>& b) {
  return !less_than(a, b);
}
// The same parts.
template <int n>
inline bool operator==(const Expansion<double, n>& a, const Expansion<double, n>& b) {
  for (int k = 0; k < n; ++k)
    if (a.part[k] != b.part[k]) return false;
  return true;
}

}  // namespace engine
