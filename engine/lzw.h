// SPDX-License-Identifier: GPL-3.0-or-later
// The LZW coder of the GIF files: pixels in, sub-blocks of variable-length
// codes out, through a sink, so that it runs without a file or a screen.
//
// It is built in layers: the string table (is this string known, and under
// which code), the bit packer (codes of 9 to 12 bits, low bits first), and
// the sub-block writer (a length byte and up to 252 data bytes). The coder
// owns its table, taken when it is made and given back with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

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

class LzwCoder {
 public:
  // A coder with its string table; none when the memory cannot be had.
  static std::optional<LzwCoder> make();

  LzwCoder(LzwCoder&&) noexcept;
  LzwCoder& operator=(LzwCoder&&) noexcept;
  ~LzwCoder();

  // Starts the image data on `sink`: the minimum code size, then the first
  // sub-block, which begins with a clear code.
  void begin(GifSink sink);
  // Codes `count` more pixels, in file order.
  void code(const uint8_t* pixels, size_t count);
  // Writes the pending string, the end code, the last sub-block and the
  // block terminator.
  void end();

  // The table, the sub-block under construction and the string in hand
  // (engine/lzw.cpp).
  struct State;

 private:
  explicit LzwCoder(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace engine
