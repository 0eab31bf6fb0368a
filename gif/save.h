// The save command: the first free name of newton01.gif to newton09.gif.
#pragma once

#include <cstdint>

// Outcome of the last save: 0 open, 1 written, 2 all names taken,
// 3 creating failed, 4 no memory, 5 a write failed.
extern int16_t saveflag;

// Creates the first free name of the nine exclusively and leaves it open as
// `savegif` (encoder.h), the name in state.gifname: saveflag 1; 2 when all
// nine exist; 3 when a name could not be created for another reason.
void getfile();
// Saves the screen and draws the outcome over it.
void save2gif();
