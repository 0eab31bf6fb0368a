// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter screen and its number editor.
#pragma once

void inputscreen();
// Edits one number at column xpos, row ypos; `length` counts the terminator.
double floatinput(int xpos, int ypos, int length, double deflt);
