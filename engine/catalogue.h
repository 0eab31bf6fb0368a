// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of the 24 formulas, their default windows by group, and the
// limits forced onto a window that the user types in.
#pragma once

#include <cstdint>

namespace engine {

enum class Family { standard, first_variation, second_variation, bonus };

struct Formula {
  char letter;
  int8_t choice;
  const char* name;  // the renderer's name
  Family family;
  int order;
};

inline constexpr int formula_count = 24;

// clang-format off
inline constexpr Formula catalogue[formula_count] = {
  // letter choice name       family                     order
  {'a',  1, "compthird",    Family::standard,          3},
  {'b',  2, "compfourth",   Family::standard,          4},
  {'c',  3, "compfifth",    Family::standard,          5},
  {'d',  4, "compsixth",    Family::standard,          6},
  {'e',  5, "compseventh",  Family::standard,          7},
  {'f',  6, "compeighth",   Family::standard,          8},
  {'g',  7, "compninth",    Family::standard,          9},
  {'h',  8, "realthird",    Family::first_variation,   3},
  {'i',  9, "realfourth",   Family::first_variation,   4},
  {'j', 10, "realfifth",    Family::first_variation,   5},
  {'k', 11, "realsixth",    Family::first_variation,   6},
  {'l', 12, "realseventh",  Family::first_variation,   7},
  {'m', 13, "realeighth",   Family::first_variation,   8},
  {'n', 14, "realninth",    Family::first_variation,   9},
  {'o', 15, "vrealthird",   Family::second_variation,  3},
  {'p', 16, "vrealfourth",  Family::second_variation,  4},
  {'q', 17, "vrealfifth",   Family::second_variation,  5},
  {'r', 18, "vrealsixth",   Family::second_variation,  6},
  {'s', 19, "vrealseventh", Family::second_variation,  7},
  {'t', 20, "vrealeighth",  Family::second_variation,  8},
  {'u', 21, "vrealninth",   Family::second_variation,  9},
  {'v', 22, "bonusfourth",  Family::bonus,             4},
  {'w', 23, "bonussixth",   Family::bonus,             6},
  {'x', 24, "bonuseighth",  Family::bonus,             8},
};
// clang-format on

// The formula of `choice` (1 to 24).
constexpr const Formula& formula(int choice) { return catalogue[choice - 1]; }

// Default-window group of `choice`: 1 for the standard formulas, 2 for both
// variation families, 3 for the bonus formulas.
int default_group(int choice);

struct Window {
  double xcorner, xside, ycorner, yside;
};
// The default window of a group (1 to 3).
Window default_window(int group);

// A limit forced onto an entered window value: a value whose magnitude is
// greater than `bound` is replaced by `replacement`, whatever its sign. The
// bounds are those of the largest window, -8 to 8 by -6 to 6.
struct Limit {
  double bound;
  double replacement;
};
inline constexpr Limit xcorner_limit{8.0, -8.0};
inline constexpr Limit xside_limit{16.0, 16.0};
inline constexpr Limit ycorner_limit{6.0, -6.0};
inline constexpr Limit yside_limit{12.0, 12.0};

// `value` under `limit`.
double limited(const Limit& limit, double value);

}  // namespace engine
