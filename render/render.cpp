// Placeholder until the renderers land.
#include "render/render.h"

#include "platform/pc.h"

void invert(double&, double&) {}
void music() {}

void compthird(double, double, double, double) { music(); }
void compfourth(double, double, double, double) { music(); }
void compfifth(double, double, double, double) { music(); }
void compsixth(double, double, double, double) { music(); }
void compseventh(double, double, double, double) { music(); }
void compeighth(double, double, double, double) { music(); }
void compninth(double, double, double, double) { music(); }
void realthird(double, double, double, double) { music(); }
void realfourth(double, double, double, double) { music(); }
void realfifth(double, double, double, double) { music(); }
void realsixth(double, double, double, double) { music(); }
void realseventh(double, double, double, double) { music(); }
void realeighth(double, double, double, double) { music(); }
void realninth(double, double, double, double) { music(); }
void vrealthird(double, double, double, double) { music(); }
void vrealfourth(double, double, double, double) { music(); }
void vrealfifth(double, double, double, double) { music(); }
void vrealsixth(double, double, double, double) { music(); }
void vrealseventh(double, double, double, double) { music(); }
void vrealeighth(double, double, double, double) { music(); }
void vrealninth(double, double, double, double) { music(); }
void bonusfourth(double, double, double, double) { music(); }
void bonussixth(double, double, double, double) { music(); }
void bonuseighth(double, double, double, double) { music(); }
