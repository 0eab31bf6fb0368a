// Text drawn over a picture.
#pragma once

void drawtext(const char* string, int x, int y, int fore, int back);
