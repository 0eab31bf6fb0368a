// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF coder on any picture: its image data, put in a GIF87a file, is
// read back by giflib pixel for pixel, and its sub-blocks are as the format
// has them (251 or 252 data bytes each but the last, then the terminator).
//
// Input: width and height (two bytes each), how the pixels are made (one
// byte), then what they are made from: repeated as they come, or as pairs of
// colour and run length, and masked to fewer colours so that long strings
// and table resets come often.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/lzw.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t most_pixels = 1 << 18;

void check(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "GIF coder: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string giflib_error(int error) {
  const char* text = GifErrorString(error);
  return std::to_string(error) + (text != nullptr ? std::string(" ") + text : std::string());
}

void collect(void* context, const uint8_t* bytes, size_t count) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), bytes, bytes + count);
}

void put_word(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

Bytes gif_file(int width, int height, const Bytes& data) {
  Bytes file = {'G', 'I', 'F', '8', '7', 'a'};
  put_word(file, width);
  put_word(file, height);
  file.insert(file.end(), {0xF7, 0, 0});
  for (int i = 0; i < 256; ++i)
    file.insert(file.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55)});
  file.push_back(0x2C);
  put_word(file, 0);
  put_word(file, 0);
  put_word(file, width);
  put_word(file, height);
  file.push_back(0);  // no local colour table; the data begin with the minimum code size
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0x3B);
  return file;
}

struct Reader {
  const Bytes* file;
  size_t at = 0;
};

int read_bytes(GifFileType* gif, GifByteType* out, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), reader->file->size() - reader->at);
  std::memcpy(out, reader->file->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// The image data: the minimum code size, then sub-blocks of 251 or 252
// bytes but the last, which is followed by the zero-length terminator at
// the very end.
void check_blocks(const Bytes& data) {
  check(!data.empty() && data[0] == engine::startbits, "image data without the minimum code size");
  size_t at = 1;
  std::vector<int> lengths;
  while (at < data.size() && data[at] != 0) {
    lengths.push_back(data[at]);
    at += data[at] + 1;
  }
  check(at + 1 == data.size(), "image data does not end with the block terminator");
  check(!lengths.empty(), "image data without a sub-block");
  for (size_t i = 0; i + 1 < lengths.size(); ++i)
    check(lengths[i] == 251 || lengths[i] == 252, "sub-block of",
          std::to_string(lengths[i]) + " bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int width = 1 + (data[0] | data[1] << 8) % 1280;
  const int height = 1 + (data[2] | data[3] << 8) % std::min<int>(1024, most_pixels / width);
  const uint8_t form = data[4];
  const uint8_t mask = static_cast<uint8_t>(0xFF >> (form & 7));
  const bool runs = (form & 8) != 0;
  const bool by_row = (form & 16) != 0;
  const uint8_t* source = data + 5;
  const size_t source_size = size - 5;

  Bytes pixels(static_cast<size_t>(width) * height);
  if (runs && source_size >= 2) {
    size_t at = 0, pair = 0;
    while (at < pixels.size()) {
      const uint8_t color = source[(2 * pair) % source_size] & mask;
      const size_t run = 1 + source[(2 * pair + 1) % source_size] * 4u;
      for (size_t k = 0; k < run && at < pixels.size(); ++k) pixels[at++] = color;
      ++pair;
    }
  } else {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = source[i % source_size] & mask;
  }

  Bytes coded;
  std::optional<engine::LzwCoder> coder = engine::LzwCoder::make();
  if (!coder) return 0;
  coder->begin({collect, &coded});
  if (by_row) {
    for (int row = 0; row < height; ++row)
      coder->code(pixels.data() + static_cast<size_t>(row) * width, width);
  } else {
    coder->code(pixels.data(), pixels.size());
  }
  coder->end();
  check_blocks(coded);

  const Bytes file = gif_file(width, height, coded);
  Reader reader{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, read_bytes, &error);
  check(gif != nullptr, "giflib cannot open the file:", giflib_error(error));
  const int slurped = DGifSlurp(gif);
  check(slurped == GIF_OK, "giflib cannot read the image:", giflib_error(gif->Error));
  check(gif->ImageCount == 1, "not one image");
  const SavedImage& image = gif->SavedImages[0];
  check(image.ImageDesc.Width == width && image.ImageDesc.Height == height,
        "image of the wrong size");
  const bool same = std::memcmp(image.RasterBits, pixels.data(), pixels.size()) == 0;
  size_t first = 0;
  while (same == false && image.RasterBits[first] == pixels[first]) ++first;
  DGifCloseFile(gif, &error);
  check(same, "pixels differ, first at",
        std::to_string(first) + " of " + std::to_string(width) + " x " + std::to_string(height));
  return 0;
}
