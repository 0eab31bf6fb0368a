// The bonus renderers, formulas v to x.
#include "render/render.h"

#include "render/formulas.h"
#include "render/picture.h"

using render::choiceof;
using render::bonus;

void bonusfourth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<bonus<4>>, xcorner, xside, ycorner, yside);
}

void bonussixth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<bonus<6>>, xcorner, xside, ycorner, yside);
}

void bonuseighth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<bonus<8>>, xcorner, xside, ycorner, yside);
}
