// SPDX-License-Identifier: GPL-3.0-or-later
// The number types wider than a double, one value at a time (the plain
// procedure, window arithmetic, the web page): two, three and four doubles.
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
// The same parts: for canonical expansions (below), the same value.
template <int n>
inline bool operator==(const Expansion<double, n>& a, const Expansion<double, n>& b) {
  for (int k = 0; k < n; ++k)
    if (a.part[k] != b.part[k]) return false;
  return true;
}

// The first n parts of a wider expansion: for a canonical one, the
// canonical n-part expansion of its value.
template <int n, int m>
inline Expansion<double, n> leading_parts(const Expansion<double, m>& a) {
  static_assert(n <= m);
  Expansion<double, n> r;
  for (int k = 0; k < n; ++k) r.part[k] = a.part[k];
  return r;
}

// The canonical form of a four-double value: part by part, each the double
// nearest to what the parts before it leave of the exact sum (ties to even),
// so that two values are equal exactly when their parts are. Decimal text
// reads into this form, and a value in it reads back from its text.
QuadDouble canonical(const QuadDouble& value);

}  // namespace engine
