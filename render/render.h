// SPDX-License-Identifier: GPL-3.0-or-later
// The program's render procedure on top of the engine (engine/picture.h):
// the 24 renderers, the screen as a picture's sink, and the tune.
#pragma once

#include "engine/picture.h"

// The four-note tune played after every picture.
void music();


// Whether the screen's sink tests for a key after each column.
enum class KeyTest { none, after_each_column };

// Columns through plot: the screen as a picture's sink. With the key test,
// the picture stops after the column in which a key is waiting, and the key
// stays queued.
engine::ColumnSink plot_sink(KeyTest key_test);

// Formula `choice`'s picture of `window` over the whole screen (state.xres
// by state.yres), with state.invflag and state.colorflag, in the number
// type that the window needs, on state.render_threads and under
// state.steps: what draw_window draws.
engine::Picture screen_picture(int choice, const engine::WideWindow& window);

// The render procedure of formula `choice` for a plane window over the whole
// screen (state.xres by state.yres), with state.invflag, state.colorflag
// and state.steps, through plot with the key test, ending with the tune:
// what each of the 24 renderers does.
void draw_formula(int choice, double xcorner, double xside, double ycorner, double yside);

// The same render procedure for a window of any depth: formula `choice`'s
// picture of it as its window needs (engine/picture.h). Where doubles
// suffice, that is draw_formula's picture of the nearest doubles, pixel for
// pixel; below, the same procedure by perturbation.
void draw_window(int choice, const engine::WideWindow& window);

// Each draws the whole picture for the plane window through plot, stops
// after a column when a key is waiting, and plays the tune.
void compthird(double xcorner, double xside, double ycorner, double yside);
void compfourth(double xcorner, double xside, double ycorner, double yside);
void compfifth(double xcorner, double xside, double ycorner, double yside);
void compsixth(double xcorner, double xside, double ycorner, double yside);
void compseventh(double xcorner, double xside, double ycorner, double yside);
void compeighth(double xcorner, double xside, double ycorner, double yside);
void compninth(double xcorner, double xside, double ycorner, double yside);
void realthird(double xcorner, double xside, double ycorner, double yside);
void realfourth(double xcorner, double xside, double ycorner, double yside);
void realfifth(double xcorner, double xside, double ycorner, double yside);
void realsixth(double xcorner, double xside, double ycorner, double yside);
void realseventh(double xcorner, double xside, double ycorner, double yside);
void realeighth(double xcorner, double xside, double ycorner, double yside);
void realninth(double xcorner, double xside, double ycorner, double yside);
void vrealthird(double xcorner, double xside, double ycorner, double yside);
void vrealfourth(double xcorner, double xside, double ycorner, double yside);
void vrealfifth(double xcorner, double xside, double ycorner, double yside);
void vrealsixth(double xcorner, double xside, double ycorner, double yside);
void vrealseventh(double xcorner, double xside, double ycorner, double yside);
void vrealeighth(double xcorner, double xside, double ycorner, double yside);
void vrealninth(double xcorner, double xside, double ycorner, double yside);
void bonusfourth(double xcorner, double xside, double ycorner, double yside);
void bonussixth(double xcorner, double xside, double ycorner, double yside);
void bonuseighth(double xcorner, double xside, double ycorner, double yside);

using Renderer = void (*)(double xcorner, double xside, double ycorner, double yside);
// The renderer of formula `choice` (1 to 24).
Renderer renderer_of(int choice);
