// The save command: the first free name of newton01.gif to newton09.gif.
#pragma once

#include <cstdint>

// Outcome of the last save: 0 open, 1 written, 2 all names taken,
// 3 creating failed, 4 no memory, 5 a write failed.
extern int16_t saveflag;

void getfile();
void save2gif();
