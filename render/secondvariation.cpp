// The second variation renderers, formulas o to u.
#include "render/render.h"

#include "render/formulas.h"
#include "render/picture.h"

using render::choiceof;
using render::secondvariation;

// Turns each order from 3 to 9 into a formula number for drawformula, which takes the plane window
// as a corner and side lengths.
void vrealthird(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<secondvariation<3>>, xcorner, xside, ycorner, yside);
}

void vrealfourth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<secondvariation<4>>, xcorner, xside, ycorner, yside);
}

// Order 5 is odd, so its update adds b / denom to c * y; orders 4, 6 and 8 subtract it.
void vrealfifth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<secondvariation<5>>, xcorner, xside, ycorner, yside);
}

void vrealsixth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<secondvariation<6>>, xcorner, xside, ycorner, yside);
}

// Under level decomposition, orders 5 to 9 share the last row of levelsofquadrants: the point (1,
// 1) has quotients near 0.159, inside a box, and gains 48.
void vrealseventh(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<secondvariation<7>>, xcorner, xside, ycorner, yside);
}

void vrealeighth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<secondvariation<8>>, xcorner, xside, ycorner, yside);
}

void vrealninth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<secondvariation<9>>, xcorner, xside, ycorner, yside);
}
