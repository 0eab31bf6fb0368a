// The GIF87a encoder: the screen, with the DAC's colours, to `gifname`.
//
// The file side: the save command (save.h) creates the file, `creategif`
// writes the header and the colour table read back from the DAC, and
// `writeimage` reads the screen row by row, compresses it, closes the file,
// sounds the tones and waits for a key.
//
// Beneath it, the LZW coder works on pixels in memory and hands its bytes to
// a sink, so that it runs without a file or a screen. It is built in layers:
// the string table (is this string known, and under which code), the bit
// packer (codes of 9 to 12 bits, low bits first), and the sub-block writer
// (a length byte and up to 252 data bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The output file of the save in progress, created by `getfile` (save.h) and
// closed by `writeimage`; null between saves.
extern std::FILE* savegif;

// Writes the header and the colour table to `savegif`; with no file open,
// sets saveflag to 3 and writes nothing.
void creategif(int swidth, int sheight);
// Writes the image descriptor, the image data and the trailer, closes the
// file, sets saveflag (1 written, 4 no memory, 5 a write failed; a file that
// could not be written whole is removed), plays the tones and waits for a key.
void writeimage(int iwidth, int iheight);

// ---- The LZW coder --------------------------------------------------------

inline constexpr int startbits = 8;            // LZW minimum code size
inline constexpr int clearcode = 1 << startbits;
inline constexpr int endcode = clearcode + 1;
inline constexpr int longestcode = 96;         // pixels in the longest string written as one code
inline constexpr int highestentry = 4093;      // numentries + 257 above this resets the table
inline constexpr int stringstorebytes = 23895; // string store offset above this resets the table

// Where the coder's bytes go, a sub-block at a time.
struct GIFSINK {
  void (*write)(void* context, const uint8_t* bytes, size_t count);
  void* context;
};

// Takes the coder's string table; false when the memory cannot be had.
bool lzwallocate();
// Starts the image data on `sink`: the first sub-block begins with a clear
// code. Needs the table from lzwallocate.
void lzwbegin(GIFSINK sink);
// Codes `count` more pixels, in file order.
void lzwpixels(const uint8_t* pixels, size_t count);
// Writes the pending string, the end code, the last sub-block and the block
// terminator.
void lzwend();
// Gives the string table back.
void lzwfree();
