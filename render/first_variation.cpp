// SPDX-License-Identifier: GPL-3.0-or-later
// The first variation renderers, formulas h to n.
#include "engine/formulas.h"
#include "render/render.h"

using engine::choice_of;
using engine::FirstVariation;

// Entry points with one shared signature, each a single call to draw_formula, differing only in
// the order given to FirstVariation, from 3 in realthird to 9 in realninth. The order is a
// template argument, so the formula is settled at compile time and only the bounds vary at run
// time.
void realthird(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<FirstVariation<3>>, xcorner, xside, ycorner, yside);
}

void realfourth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<FirstVariation<4>>, xcorner, xside, ycorner, yside);
}

void realfifth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<FirstVariation<5>>, xcorner, xside, ycorner, yside);
}

void realsixth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<FirstVariation<6>>, xcorner, xside, ycorner, yside);
}

void realseventh(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<FirstVariation<7>>, xcorner, xside, ycorner, yside);
}

void realeighth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<FirstVariation<8>>, xcorner, xside, ycorner, yside);
}

// All four bounds are doubles, so a swapped pair would still compile; keep corner before side, x
// before y.
void realninth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<FirstVariation<9>>, xcorner, xside, ycorner, yside);
}
