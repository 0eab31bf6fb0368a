// Video modes: VESA detection, the graphics mode menu, mode switching.
#pragma once

#include <cstdint>

// Detects the VESA BIOS and sets up the bank geometry; 1 when one answered.
int initvesa();
// The graphics mode menu: leaves the chosen mode in state.mode, or quits.
void selectmode();
// Switches to text mode 3, mode 13h or a VESA mode.
void setmode(int mode);
