// SPDX-License-Identifier: GPL-3.0-or-later
// The window's title over a picture: where the picture on the screen is and
// what draws it, and what there is to tell of it, such as pixels that ran
// out of steps.
#pragma once

#include <string>

// What the window's title and the report of a deep picture say of the last
// picture on the screen (state.tally) once at least a fifth of its pixels
// took every step: "34 % of its pixels took all 256 steps (--steps raises
// the limit)"; else "".
std::string steps_notice();

// A magnification as the title shows it: "×0.5", "×1", "×250", and from a
// thousand on with two digits, "×1.2e43".
std::string magnification_text(double magnification);

// The title for the picture on the screen (state.shown, the window in
// force): "formula a, ×1.2e43, four doubles", its magnification against
// the formula's default window and the numbers that draw it; then the
// steps notice of its tally (render/render.h) and `note`, where there are
// any, each after a semicolon.
void show_place(const std::string& note = "");

// The title for the text screens: the front-end's name alone.
void show_no_place();

// The title with `note` for as long as a beep sounds (which it sounds),
// then without: for what the beep says to those who cannot hear it.
void beep_with_note(const std::string& note);
