// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/blocks.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Lays out each GIF block in a small stack buffer and hands it to the caller's sink, in a single
// write except for comments, which go out piece by piece. No state is kept between calls, so the
// caller alone sets the block order: the header, then its global colour table, then extensions and
// images, and the trailer last.
constexpr uint8_t image_start = 0x2C;
constexpr uint8_t extension_start = 0x21;
constexpr uint8_t graphic_control_label = 0xF9;
constexpr uint8_t comment_label = 0xFE;
constexpr uint8_t application_label = 0xFF;
constexpr uint8_t terminator = 0x3B;
constexpr uint8_t do_not_dispose = 1 << 2;  // disposal method 1: the next frame covers this one
constexpr size_t largest_subblock = 255;

void write(GifSink sink, const uint8_t* bytes, size_t count) {
  sink.write(sink.context, bytes, count);
}

// A 16-bit number, low byte first.
void put_word(uint8_t* at, int value) {
  // Only the low 16 bits survive: 640 (280h) is stored as 80h, 02h, and 65536 would become 0.
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

void write_header(GifSink sink, const char* signature, int width, int height) {
  uint8_t header[13] = {};
  // Copies six characters without the closing NUL, so the signature must hold at least six.
  std::memcpy(header, signature, 6);
  put_word(header + 6, width);
  put_word(header + 8, height);
  header[10] = global_color_table;
  header[11] = 0;  // background colour index
  header[12] = 0;  // no aspect ratio given
  write(sink, header, sizeof header);
}

void write_color_table(GifSink sink, const uint8_t colors[palette_entries][3]) {
  uint8_t table[3 * palette_entries];
  // Full intensity 63 becomes 252, not 255; an input above 63 would lose its top bits in the cast.
  for (int z = 0; z < palette_entries; ++z)
    for (int k = 0; k < 3; ++k) table[3 * z + k] = static_cast<uint8_t>(colors[z][k] << 2);
  write(sink, table, sizeof table);
}

void write_image_descriptor(GifSink sink, int width, int height, uint8_t flags) {
  uint8_t descriptor[10] = {image_start};
  put_word(descriptor + 1, 0);
  put_word(descriptor + 3, 0);
  put_word(descriptor + 5, width);
  put_word(descriptor + 7, height);
  descriptor[9] = flags;
  write(sink, descriptor, sizeof descriptor);
}

void write_loop_extension(GifSink sink) {
  // clang-format off
  const uint8_t extension[19] = {
    extension_start, application_label, 11,
    'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
    3, 1, 0, 0,  // sub-block 1: loop count 0, for ever
    0,
  };
  // clang-format on
  write(sink, extension, sizeof extension);
}

void write_comment(GifSink sink, const std::string& text) {
  const uint8_t start[2] = {extension_start, comment_label};
  write(sink, start, 2);
  // 600 bytes go out as sub-blocks of 255, 255 and 90. Empty text skips the loop, so no zero
  // length, which would end the block early, comes before the terminator.
  for (size_t at = 0; at < text.size(); at += largest_subblock) {
    const size_t part = std::min(largest_subblock, text.size() - at);
    const uint8_t length = static_cast<uint8_t>(part);
    write(sink, &length, 1);
    write(sink, reinterpret_cast<const uint8_t*>(text.data()) + at, part);
  }
  const uint8_t end = 0;
  write(sink, &end, 1);
}

void write_graphic_control(GifSink sink, int delay_cs) {
  uint8_t extension[8] = {extension_start, graphic_control_label, 4, do_not_dispose};
  put_word(extension + 4, delay_cs);
  extension[6] = 0;  // no transparent colour
  // The zero-length sub-block that closes the extension.
  extension[7] = 0;
  write(sink, extension, sizeof extension);
}

void write_trailer(GifSink sink) { write(sink, &terminator, 1); }

}  // namespace engine
