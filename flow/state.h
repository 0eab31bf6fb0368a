// The program state: one record for the whole run, read and written in place
// by every part of the program, and the catalogue of the 24 formulas.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// Integers of the original machine are 16 bits wide; the fields keep that
// width so that they wrap where it did.
struct STATE {
  int8_t choice = 0;       // formula number 1 to 24
  int16_t colorflag = 0;   // 1 standard, 2 level decomposition
  int16_t invflag = 0;     // 1 with the inversion mapping
  double d1 = 0, d2 = 0, d3 = 0, d4 = 0;  // the group's default window
  double xcorner = 0, xside = 0, ycorner = 0, yside = 0;
  int16_t mode = 0;        // 13h, 101h, 103h, 105h or 107h
  int16_t xres = 0, yres = 0;
  int16_t vesaflag = 0;
  int16_t selectcounter = 0;
  int16_t altgetpixel = 0;
  int16_t ansiforeground = 0;
  const uint8_t* font = nullptr;  // 8 x 16 ROM font, 16 bytes a glyph
  char gifname[13] = "newton01.gif";

  // Frame-buffer geometry, set up by the video set-up.
  int16_t memoryblocks = 0;
  uint16_t modetable[12] = {};
  pc::WindowFunction winfuncptr = nullptr;
  int32_t banksize = 0;
  int16_t locationshift = 0;
  int16_t bankshift = 0;
  int16_t activebank = 0;
  int32_t linetable[1024] = {};
};

extern STATE state;

// The fixed 256-colour palette, 6-bit red, green, blue.
extern const uint8_t palette[256][3];
// Bit masks 80h down to 01h: entry b picks the pixel b places from the left.
extern const uint8_t masktable[8];

// ---- Formula catalogue -------------------------------------------------------

enum class Family { standard, first_variation, second_variation, bonus };

using Renderer = void (*)(double xcorner, double xside, double ycorner, double yside);

struct FORMULA {
  char letter;
  int8_t choice;
  const char* name;  // the renderer's name
  Renderer renderer;
  Family family;
  int order;
  int group;
};

inline constexpr int formula_count = 24;
extern const FORMULA catalogue[formula_count];

// The formula of `choice` (1 to 24).
const FORMULA& formula(int choice);

// Default-window group of `choice`: 1, 2 or 3.
int defaultgroup(int choice);

struct WINDOW {
  double xcorner, xside, ycorner, yside;
};
// The default window of a group (1 to 3).
WINDOW defaultwindow(int group);

// The limits forced onto an entered window value.
double limitxcorner(double value);
double limitxside(double value);
double limitycorner(double value);
double limityside(double value);
