// SPDX-License-Identifier: GPL-3.0-or-later
// The save command: the first free name of newton01.gif to newton09.gif.
#pragma once

#include "gif/outcome.h"

// Creates the first free name of the nine exclusively and leaves it open as
// `savegif` (encoder.h), the name in state.gifname: save_written;
// save_names_taken when all nine exist; save_cannot_create when a name
// could not be created for another reason.
void getfile();
// Saves the screen and draws the outcome over it.
void save2gif();
