// The standard renderers, formulas a to g.
#include "render/render.h"

#include "render/formulas.h"
#include "render/picture.h"

using render::choiceof;
using render::standard;

void compthird(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<standard<3>>, xcorner, xside, ycorner, yside);
}

void compfourth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<standard<4>>, xcorner, xside, ycorner, yside);
}

void compfifth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<standard<5>>, xcorner, xside, ycorner, yside);
}

void compsixth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<standard<6>>, xcorner, xside, ycorner, yside);
}

void compseventh(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<standard<7>>, xcorner, xside, ycorner, yside);
}

void compeighth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<standard<8>>, xcorner, xside, ycorner, yside);
}

void compninth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<standard<9>>, xcorner, xside, ycorner, yside);
}
