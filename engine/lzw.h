// The LZW coder of the GIF files: pixels in, sub-blocks of variable-length
// codes out, through a sink, so that it runs without a file or a screen.
//
// It is built in layers: the string table (is this string known, and under
// which code), the bit packer (codes of 9 to 12 bits, low bits first), and
// the sub-block writer (a length byte and up to 252 data bytes). The coder
// is a record that its caller owns and hands to each call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

inline constexpr int startbits = 8;  // LZW minimum code size
inline constexpr int clearcode = 1 << startbits;
inline constexpr int endcode = clearcode + 1;
// Pixels in the longest string written as one code.
inline constexpr int longest_code_pixels = 96;
// The code numbers, and the bytes a store of whole strings would take, at
// which the table is emptied and a clear code sent.
inline constexpr int highest_code = 4093;
inline constexpr int string_store_bytes = 23895;

// Where the coder's bytes go, a sub-block at a time: also the target of the
// file's other blocks (engine/blocks.h).
struct GifSink {
  void (*write)(void* context, const uint8_t* bytes, size_t count);
  void* context;
};

// The table of known strings: open addressing with linear probing, each slot
// the key (prefix code << 8 | pixel) above the code it maps to; and, by
// prefix code, the last longer string looked up or stored from it.
struct StringTable {
  uint32_t* slots = nullptr;
  uint32_t* recent = nullptr;
};

// The sub-block under construction: block[0] is its length byte, the data
// from block[1] on. A code of up to 12 bits adds at most two whole bytes
// past the 251 that send a block, so 267 bytes always hold one.
inline constexpr int block_bytes = 267;
inline constexpr int fullest_block_data = 251;  // more than this sends the block

struct BitStream {
  GifSink sink{};
  uint8_t block[block_bytes] = {};
  int bytecount = 1;  // index of the next whole byte in block
  uint32_t bits = 0;  // bits not yet a whole byte, low bits first
  int bitcount = 0;   // how many: 0 to 7
};

struct LzwCoder {
  StringTable table;
  BitStream stream;
  int codebits = startbits + 1;
  int lentest = 0;         // pixels in the current string, 0 right after a reset
  uint32_t lastentry = 0;  // code of the current string
  int numentries = 0;      // data codes written since the last clear code
  int nextentry = 1;       // where a store of whole strings would put its next record
};

// Takes the coder's string table; false when the memory cannot be had.
bool lzw_allocate(LzwCoder& coder);
// Starts the image data on `sink`: the minimum code size, then the first
// sub-block, which begins with a clear code. Needs the table.
void lzw_begin(LzwCoder& coder, GifSink sink);
// Codes `count` more pixels, in file order.
void lzw_pixels(LzwCoder& coder, const uint8_t* pixels, size_t count);
// Writes the pending string, the end code, the last sub-block and the block
// terminator.
void lzw_end(LzwCoder& coder);
// Gives the string table back.
void lzw_free(LzwCoder& coder);

}  // namespace engine
