// SPDX-License-Identifier: GPL-3.0-or-later
// The coder keeps a table of whole pixel strings: the current string grows
// one pixel at a time while the table knows it; the first pixel that makes
// it unknown writes the code of the known part, stores the longer string
// under the next code number and starts a new string with that pixel. Every
// stored string is a known string plus one pixel, so the table is kept as a
// map from (code of the known part, pixel) to the code of the longer string:
// it finds exactly the strings that a table of whole strings would, with one
// lookup per pixel instead of a comparison of whole strings. What the
// whole-string store would hold is still counted (3 bytes a record plus its
// pixels), because its filling resets the table.
//
// Strings used as codes hold at most 96 pixels: a known string of 97 is
// written as its 96-pixel part and not stored again, though its code number
// is used up. Codes widen from 9 bits when the next number needs it. The
// table resets when code numbers pass 4093 or the string store passes 23895
// bytes: the pixel that began the new string is written as a code of its
// own, then the clear code.
#include "engine/lzw.h"

#include <cstring>
#include <new>
#include <utility>

namespace engine {
namespace {

// ---- String table -----------------------------------------------------------
// A slot holds the key (prefix code << 8 | pixel, 20 bits) above the code it
// maps to (12 bits); all ones is empty, since the prefix 4095 never occurs.
// 16384 slots for at most 3838 strings. In front of it, each code remembers
// the last longer string looked up or stored from it: along a run of one
// colour the next lookup is that one.

constexpr int table_bits = 14;
constexpr uint32_t table_slots = 1u << table_bits;
constexpr uint32_t table_mask = table_slots - 1;
constexpr uint32_t empty_slot = 0xFFFFFFFFu;
constexpr uint32_t code_numbers = 4096;
constexpr uint32_t code_mask = code_numbers - 1;

// A record of the whole-string store: the code number (2 bytes) and the
// length (1 byte) before its pixels.
constexpr int record_head_bytes = 3;

struct StringTable {
  uint32_t slots[table_slots];
  uint32_t recent[code_numbers];
};

inline uint32_t string_key(uint32_t prefix, uint32_t pixel) { return prefix << 8 | pixel; }

inline uint32_t first_slot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - table_bits); }

inline uint32_t recent_key(uint32_t pixel) { return (pixel + 1) << 12; }

// The code of (prefix, pixel) in `code`, or false and the empty slot where
// it would go in `h`.
inline bool find_string(StringTable& table, uint32_t prefix, uint32_t pixel, uint32_t& code,
                        uint32_t& h) {
  const uint32_t recent = table.recent[prefix];
  if ((recent & ~code_mask) == recent_key(pixel)) {
    code = recent & code_mask;
    return true;
  }
  const uint32_t key = string_key(prefix, pixel);
  h = first_slot(key);
  for (;;) {
    const uint32_t slot = table.slots[h];
    if (slot == empty_slot) return false;
    if (slot >> 12 == key) {
      code = slot & code_mask;
      table.recent[prefix] = recent_key(pixel) | code;
      return true;
    }
    h = (h + 1) & table_mask;
  }
}

inline void add_string(StringTable& table, uint32_t h, uint32_t prefix, uint32_t pixel,
                       uint32_t code) {
  table.slots[h] = string_key(prefix, pixel) << 12 | code;
  table.recent[prefix] = recent_key(pixel) | code;
}

void empty_table(StringTable& table) {
  std::memset(table.slots, 0xFF, sizeof table.slots);
  std::memset(table.recent, 0, sizeof table.recent);
}

// ---- Sub-block output -------------------------------------------------------

// The sub-block under construction: block[0] is its length byte, the data
// from block[1] on. A code of up to 12 bits adds at most two whole bytes
// past the 251 that send a block, so 267 bytes always hold one.
constexpr int block_bytes = 267;
constexpr int fullest_block_data = 251;  // more than this sends the block

struct BitStream {
  GifSink sink{};
  uint8_t block[block_bytes] = {};
  int bytecount = 1;  // index of the next whole byte in block
  uint32_t bits = 0;  // bits not yet a whole byte, low bits first
  int bitcount = 0;   // how many: 0 to 7
};

void flush_block(BitStream& stream) {
  stream.block[0] = static_cast<uint8_t>(stream.bytecount - 1);
  stream.sink.write(stream.sink.context, stream.block, static_cast<size_t>(stream.bytecount));
  stream.bytecount = 1;
}

// ---- Bit packing ------------------------------------------------------------

inline void pack_code(BitStream& stream, uint32_t code, int codebits) {
  stream.bits |= code << stream.bitcount;
  stream.bitcount += codebits;
  while (stream.bitcount >= 8) {
    stream.block[stream.bytecount++] = static_cast<uint8_t>(stream.bits);
    stream.bits >>= 8;
    stream.bitcount -= 8;
  }
  if (code == static_cast<uint32_t>(endcode)) {
    // The last byte goes out part-filled.
    if (stream.bitcount > 0) {
      stream.block[stream.bytecount++] = static_cast<uint8_t>(stream.bits);
      stream.bits = 0;
      stream.bitcount = 0;
    }
    flush_block(stream);
  } else if (stream.bytecount > fullest_block_data) {
    flush_block(stream);
  }
}

}  // namespace

// ---- The coder --------------------------------------------------------------

struct LzwCoder::State {
  StringTable table;
  BitStream stream;
  int codebits = startbits + 1;
  int lentest = 0;         // pixels in the current string, 0 right after a reset
  uint32_t lastentry = 0;  // code of the current string
  int numentries = 0;      // data codes written since the last clear code
  int nextentry = 1;       // where a store of whole strings would put its next record
};

namespace {

using Coder = LzwCoder::State;

void initbitstream(Coder& coder) { coder.stream = BitStream{coder.stream.sink}; }

inline void encodevalue(Coder& coder, uint32_t code) {
  pack_code(coder.stream, code, coder.codebits);
}

void inittables(Coder& coder) {
  encodevalue(coder, clearcode);
  coder.lentest = 0;
  coder.numentries = 0;
  coder.nextentry = 1;
  coder.codebits = startbits + 1;
  empty_table(coder.table);
}

// The code number that the decoder gives the next string it learns: after a
// clear code it learns one with every data code but the first.
inline int decoder_next_code(const Coder& coder) { return coder.numentries + endcode; }

// One data code written: the decoder takes a new code number for it, so the
// width grows when that number needs one more bit.
inline void write_code(Coder& coder, uint32_t code) {
  encodevalue(coder, code);
  ++coder.numentries;
  if ((1 << coder.codebits) == decoder_next_code(coder)) ++coder.codebits;
}

}  // namespace

std::optional<LzwCoder> LzwCoder::make() {
  try {
    return LzwCoder(std::make_unique<State>());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

LzwCoder::LzwCoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
LzwCoder::LzwCoder(LzwCoder&&) noexcept = default;
LzwCoder& LzwCoder::operator=(LzwCoder&&) noexcept = default;
LzwCoder::~LzwCoder() = default;

void LzwCoder::begin(GifSink sink) {
  Coder& coder = *state_;
  const uint8_t minimum_code_size = startbits;
  sink.write(sink.context, &minimum_code_size, 1);
  coder.stream.sink = sink;
  coder.codebits = startbits + 1;
  initbitstream(coder);
  inittables(coder);
}

void LzwCoder::code(const uint8_t* pixels, size_t count) {
  Coder& coder = *state_;
  StringTable& table = coder.table;
  uint32_t lastentry = coder.lastentry;
  int lentest = coder.lentest;
  for (size_t n = 0; n < count; ++n) {
    const uint32_t c = pixels[n];
    if (lentest == 0) {
      lastentry = c;
      lentest = 1;
      continue;
    }
    ++lentest;
    uint32_t known, h;
    const bool found = find_string(table, lastentry, c, known, h);
    if (found && lentest <= longest_code_pixels) {
      lastentry = known;
      continue;
    }
    write_code(coder, lastentry);
    if (!found) {
      add_string(table, h, lastentry, c, static_cast<uint32_t>(decoder_next_code(coder)));
      coder.nextentry += lentest + record_head_bytes;
    }
    lastentry = c;
    lentest = 1;
    if (decoder_next_code(coder) > highest_code || coder.nextentry > string_store_bytes) {
      write_code(coder, c);
      inittables(coder);
      lentest = 0;
    }
  }
  coder.lastentry = lastentry;
  coder.lentest = lentest;
}

void LzwCoder::end() {
  Coder& coder = *state_;
  // After a reset on the last pixel that pixel is already out; writing it
  // again would give the decoder one pixel more than the image.
  if (coder.lentest > 0) write_code(coder, coder.lastentry);
  encodevalue(coder, endcode);
  static const uint8_t block_terminator = 0;
  coder.stream.sink.write(coder.stream.sink.context, &block_terminator, 1);
}

}  // namespace engine
