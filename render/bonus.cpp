// SPDX-License-Identifier: GPL-3.0-or-later
// The bonus renderers, formulas v to x.
#include "engine/formulas.h"
#include "render/render.h"

using engine::Bonus;
using engine::choice_of;

// Each renderer is one call to draw_formula: the Bonus order, fixed at compile time, selects the
// formula through choice_of, and the four bounds pass through unchanged, x pair before y pair.
void bonusfourth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Bonus<4>>, xcorner, xside, ycorner, yside);
}

void bonussixth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Bonus<6>>, xcorner, xside, ycorner, yside);
}

void bonuseighth(double xcorner, double xside, double ycorner, double yside) {
  draw_formula(choice_of<Bonus<8>>, xcorner, xside, ycorner, yside);
}
