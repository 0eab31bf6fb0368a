// SPDX-License-Identifier: GPL-3.0-or-later
// The save command: the first free name of newton01.gif to newton09.gif.
#pragma once

#include <cstdint>

// The outcome of the last save, in saveflag.
inline constexpr int16_t save_undecided = 0;
inline constexpr int16_t save_written = 1;        // a free name was found, the file written
inline constexpr int16_t save_names_taken = 2;    // all nine names exist
inline constexpr int16_t save_cannot_create = 3;  // creating the file failed
inline constexpr int16_t save_no_memory = 4;      // the coder's memory could not be had
inline constexpr int16_t save_write_failed = 5;

extern int16_t saveflag;

// Creates the first free name of the nine exclusively and leaves it open as
// `savegif` (encoder.h), the name in state.gifname: save_written;
// save_names_taken when all nine exist; save_cannot_create when a name
// could not be created for another reason.
void getfile();
// Saves the screen and draws the outcome over it.
void save2gif();
