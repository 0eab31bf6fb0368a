// SPDX-License-Identifier: GPL-3.0-or-later
// The second variation renderers, formulas o to u.
#include "engine/formulas.h"
#include "render/render.h"

using engine::choice_of;
using engine::SecondVariation;

// Binds each order from 3 to 9 to its formula number, chosen at compile time through choice_of,
// and passes the plane window on unchanged to draw_formula. The window is a corner and two side
// lengths, not two corners. Screen size, inversion and colour scheme are read from state during
// the call, so they must be set beforehand.
void vrealthird(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<SecondVariation<3>>, xcorner, xside, ycorner, yside);
}

void vrealfourth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<SecondVariation<4>>, xcorner, xside, ycorner, yside);
}

void vrealfifth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<SecondVariation<5>>, xcorner, xside, ycorner, yside);
}

void vrealsixth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<SecondVariation<6>>, xcorner, xside, ycorner, yside);
}

// A waiting key ends the picture after the current column, but the tune still plays before this
// returns.
void vrealseventh(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<SecondVariation<7>>, xcorner, xside, ycorner, yside);
}

void vrealeighth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<SecondVariation<8>>, xcorner, xside, ycorner, yside);
}

void vrealninth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<SecondVariation<9>>, xcorner, xside, ycorner, yside);
}
