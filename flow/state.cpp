/*
 * Holds the program's one state record, the table of formulas, and the default windows and entry
 * limits. A choice number ties the lookups together: formula() takes it as a position in the
 * table, so the rows must stay in choice order, and defaultgroup() turns it into the group that
 * defaultwindow() expects. The limits each judge one value alone, without regard to the group or
 * the other three.
 */
#include "flow/state.h"

#include <cmath>

#include "render/render.h"

STATE state;

// clang-format off
const FORMULA catalogue[formula_count] = {
  // letter choice name            renderer       family                     order group
  {'a',  1, "compthird",    compthird,    Family::standard,          3, 1},
  {'b',  2, "compfourth",   compfourth,   Family::standard,          4, 1},
  {'c',  3, "compfifth",    compfifth,    Family::standard,          5, 1},
  {'d',  4, "compsixth",    compsixth,    Family::standard,          6, 1},
  {'e',  5, "compseventh",  compseventh,  Family::standard,          7, 1},
  {'f',  6, "compeighth",   compeighth,   Family::standard,          8, 1},
  {'g',  7, "compninth",    compninth,    Family::standard,          9, 1},
  {'h',  8, "realthird",    realthird,    Family::first_variation,   3, 2},
  {'i',  9, "realfourth",   realfourth,   Family::first_variation,   4, 2},
  {'j', 10, "realfifth",    realfifth,    Family::first_variation,   5, 2},
  {'k', 11, "realsixth",    realsixth,    Family::first_variation,   6, 2},
  {'l', 12, "realseventh",  realseventh,  Family::first_variation,   7, 2},
  {'m', 13, "realeighth",   realeighth,   Family::first_variation,   8, 2},
  {'n', 14, "realninth",    realninth,    Family::first_variation,   9, 2},
  {'o', 15, "vrealthird",   vrealthird,   Family::second_variation,  3, 2},
  {'p', 16, "vrealfourth",  vrealfourth,  Family::second_variation,  4, 2},
  {'q', 17, "vrealfifth",   vrealfifth,   Family::second_variation,  5, 2},
  {'r', 18, "vrealsixth",   vrealsixth,   Family::second_variation,  6, 2},
  {'s', 19, "vrealseventh", vrealseventh, Family::second_variation,  7, 2},
  {'t', 20, "vrealeighth",  vrealeighth,  Family::second_variation,  8, 2},
  {'u', 21, "vrealninth",   vrealninth,   Family::second_variation,  9, 2},
  {'v', 22, "bonusfourth",  bonusfourth,  Family::bonus,             4, 3},
  {'w', 23, "bonussixth",   bonussixth,   Family::bonus,             6, 3},
  {'x', 24, "bonuseighth",  bonuseighth,  Family::bonus,             8, 3},
};
// clang-format on

const FORMULA& formula(int choice) { return catalogue[choice - 1]; }

// The split repeats the catalogue's group column, so the two must change together. There is no
// range check: 0 gives 1 and 25 gives 3.
int defaultgroup(int choice) {
  if (choice < 8) return 1;
  if (choice > 7 && choice < 22) return 2;
  return 3;
}

WINDOW defaultwindow(int group) {
  switch (group) {
    case 1: return {-1.6, 3.2, -1.2, 2.4};
    case 2: return {-3.2, 6.4, -2.4, 4.8};
    default: return {-0.8, 1.6, -0.6, 1.2};
  }
}

// Only the magnitude is tested, and the replacement does not follow the sign.
double limitxcorner(double value) { return std::fabs(value) > 8.0 ? -8.0 : value; }
// A side of -20 becomes 16, while -16, 0 and a NaN pass unchanged, as none compares greater than
// 16.
double limitxside(double value) { return std::fabs(value) > 16.0 ? 16.0 : value; }
// Both 7 and -7 become -6; exactly 6 stays.
double limitycorner(double value) { return std::fabs(value) > 6.0 ? -6.0 : value; }
double limityside(double value) { return std::fabs(value) > 12.0 ? 12.0 : value; }
