// Pixels through the 64 KB window, with bank switching in the VESA modes.
#pragma once

void plot(int i, int j, int color);
void cls(int color);
int getpixel(int i, int j);
int getpixelb(int i, int j);
