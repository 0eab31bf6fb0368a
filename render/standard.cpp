// SPDX-License-Identifier: GPL-3.0-or-later
// The standard renderers, formulas a to g.
#include "engine/formulas.h"
#include "render/render.h"

using engine::choice_of;
using engine::Standard;

// Selects the standard formula of each order from 3 to 9 by its type and leaves the drawing, key
// test and tune to draw_formula.
void compthird(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Standard<3>>, xcorner, xside, ycorner, yside);
}

// The intro draws with this same update as formula 2, but calls the engine directly with its own
// size and colour rule, and no tune.
void compfourth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Standard<4>>, xcorner, xside, ycorner, yside);
}

void compfifth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Standard<5>>, xcorner, xside, ycorner, yside);
}

void compsixth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Standard<6>>, xcorner, xside, ycorner, yside);
}

void compseventh(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Standard<7>>, xcorner, xside, ycorner, yside);
}

void compeighth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Standard<8>>, xcorner, xside, ycorner, yside);
}

// Seventh in the renderers table, so renderer_of(7) finds it at index 6; the table order must
// agree with the formula numbers.
void compninth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Standard<9>>, xcorner, xside, ycorner, yside);
}
