// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF87a encoder: the screen, with the DAC's colours, to `gifname`.
//
// The save command (save.h) creates the file; `creategif` writes the header
// and the colour table read back from the DAC, and `writeimage` reads the
// screen row by row, compresses it with the LZW coder (lzw.h), closes the
// file, sounds the tones and waits for a key.
#pragma once

#include <cstdio>

// The output file of the save in progress, created by `getfile` (save.h) and
// closed by `writeimage`; null between saves.
extern std::FILE* savegif;

// Writes the header and the colour table to `savegif`; with no file open,
// sets saveflag to save_cannot_create and writes nothing.
void creategif(int swidth, int sheight);
// Writes the image descriptor, the image data and the trailer, closes the
// file, sets saveflag (written, no memory, or a write failed, in which case
// the file is removed), plays the tones and waits for a key.
void writeimage(int iwidth, int iheight);
