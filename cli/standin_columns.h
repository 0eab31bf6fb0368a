// The picture's columns into a sink, one after another on this thread, by
// the plain render procedure. Stands in for the renderer's own column sink,
// which is on its way; the pixels are the same.
#pragma once

#include "render/picture.h"

// Receives the colour values of column `col`, rows 0 to rows - 1 from the
// top, in column order.
struct COLUMNSINK {
  void (*column)(void* context, int col, const int* colours);
  void* context;
};

void drawpicture(const PICTURE& picture, COLUMNSINK sink);
