// SPDX-License-Identifier: GPL-3.0-or-later
// The program state: one record for the whole run, read and written in place
// by every part of the program.
#pragma once

#include <cstdint>

#include "engine/picture.h"
#include "engine/wide_window.h"
#include "platform/pc.h"

// Integers of this PC's programs are 16 bits wide; the fields keep that
// width so that they wrap where a 16-bit int does.
struct ProgramState {
  int8_t choice = 0;                      // formula number 1 to 24
  int16_t colorflag = 0;                  // 1 standard, 2 level decomposition
  int16_t invflag = 0;                    // 1 with the inversion mapping
  double d1 = 0, d2 = 0, d3 = 0, d4 = 0;  // the group's default window
  double xcorner = 0, xside = 0, ycorner = 0, yside = 0;
  // The same window exactly, to any depth (the exploration goes where the
  // doubles above cannot follow): in force while its nearest doubles are
  // the four above, so that whoever writes only those, as the parameter
  // entry does, leaves the window of the doubles in force.
  engine::WideWindow window{};
  int16_t mode = 0;  // 13h, 101h, 103h, 105h or 107h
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

  // The last picture put on the screen, as the engine was asked for it
  // (its formula, window and number type), and what it found among its
  // pixels as far as it was drawn: how many, and how many took every step
  // (render/).
  engine::Picture shown{};
  engine::Tally tally{};

  // The threads that compute the pictures on the screen (engine::Picture's
  // threads): 0, one for each processor the program may use, unless the
  // front-end asks for a number (the web page's threads=N).
  int render_threads = 0;
  // The most updates a pixel of those pictures makes (engine::Picture's
  // steps): 256 unless the front-end asks for another limit (--steps N, the
  // web page's steps=N).
  int steps = engine::step_limit;
};

extern ProgramState state;

// The window in force, exactly: state.window while it is in step with the
// doubles, else the window of the doubles.
engine::WideWindow window_in_force();

// `window` in force: state.window, and the doubles nearest to it.
void set_window(const engine::WideWindow& window);
