// SPDX-License-Identifier: GPL-3.0-or-later
// A small PNG file as bytes, for the targets that read pictures' records: a
// palette picture of one colour whose Description chunk holds any text, as
// write_png (cli/pngwriter.h) places it. Chunks written by hand, with zlib's
// checksums and compression.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

inline void put_chunk(std::string& png, const char* type, const std::string& data) {
  const auto put32 = [&png](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(char(value >> shift));
  };
  const std::string chunk = type + data;
  put32(uint32_t(data.size()));
  png += chunk;
  put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()))));
}

inline std::string png_with_description(const std::string& description, uint32_t width,
                                        uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(char(value >> shift));
  header +=
      std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, deflate, no filter, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "PLTE", std::string(3, '\0'));
  put_chunk(png, "tEXt", "Description" + std::string(1, '\0') + description);
  // Every row: filter 0, then colour 0 throughout.
  const std::string rows(size_t(height) * (size_t(width) + 1), '\0');
  uLongf packed_size = compressBound(uLong(rows.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
  packed.resize(packed_size);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return png;
}
