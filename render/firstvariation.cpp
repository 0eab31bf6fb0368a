// The first variation renderers, formulas h to n.
#include "render/render.h"

#include "render/formulas.h"
#include "render/picture.h"

using render::choiceof;
using render::firstvariation;

// Each renderer hands drawformula the catalogue number of one firstvariation type, with its bounds
// unchanged. choiceof finds that number at compile time from the type's place in
// catalogueformulas, so reordering that list renumbers these calls without an edit here.
void realthird(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<firstvariation<3>>, xcorner, xside, ycorner, yside);
}

void realfourth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<firstvariation<4>>, xcorner, xside, ycorner, yside);
}

void realfifth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<firstvariation<5>>, xcorner, xside, ycorner, yside);
}

void realsixth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<firstvariation<6>>, xcorner, xside, ycorner, yside);
}

void realseventh(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<firstvariation<7>>, xcorner, xside, ycorner, yside);
}

void realeighth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<firstvariation<8>>, xcorner, xside, ycorner, yside);
}

// Seven standard entries lead the list, so firstvariation<3> is number 8 and this one is 14. A
// type absent from the list does not compile.
void realninth(double xcorner, double xside, double ycorner, double yside) {
  drawformula(choiceof<firstvariation<9>>, xcorner, xside, ycorner, yside);
}
