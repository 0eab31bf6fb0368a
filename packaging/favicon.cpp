// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the web page's icon, favicon.ico, from the picture that the
// program itself draws (icon_picture.h), as the desktop's icons are made:
// the sizes that browsers show, each an uncompressed 32-bit image, as ICO
// files have held them since Windows XP. The browser build runs it under
// node at build time: it needs no PNG coder.
//
// Usage: vortalis-favicon FILE.ico
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "packaging/icon_picture.h"

namespace {

constexpr int favicon_sizes[] = {16, 32, 48};

constexpr int directory_bytes = 6, entry_bytes = 16, info_header_bytes = 40;

void put16(std::string& out, uint32_t value) {
  out += char(value & 0xFF);
  out += char(value >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// One image of the file: its bitmap header (of twice its height, the
// colours and then the mask), its rows of blue, green, red and alpha from
// the bottom up, and a mask of nothing transparent, each row of its bits
// padded to 32.
std::string bitmap(const Image& image) {
  const uint32_t size = uint32_t(image.size);
  const uint32_t mask_row_bytes = (size + 31) / 32 * 4;
  std::string out;
  put32(out, info_header_bytes);
  put32(out, size);
  put32(out, 2 * size);
  put16(out, 1);   // planes
  put16(out, 32);  // bits a pixel
  put32(out, 0);   // no compression
  put32(out, size * size * 4 + size * mask_row_bytes);
  for (int k = 0; k < 4; ++k) put32(out, 0);  // resolution and colour counts
  for (int y = image.size - 1; y >= 0; --y)
    for (int x = 0; x < image.size; ++x) {
      const float* rgb = &image.linear[(size_t(y) * size_t(image.size) + size_t(x)) * 3];
      out += char(to_srgb(rgb[2]));
      out += char(to_srgb(rgb[1]));
      out += char(to_srgb(rgb[0]));
      out += char(0xFF);
    }
  out.append(size_t(size) * mask_row_bytes, '\0');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vortalis-favicon FILE.ico\n", stderr);
    return 2;
  }
  const Image picture = draw_icon_picture();
  std::vector<std::string> images;
  for (int size : favicon_sizes) images.push_back(bitmap(shrink(picture, size)));
  std::string file;
  put16(file, 0);  // reserved
  put16(file, 1);  // an icon
  put16(file, uint32_t(images.size()));
  uint32_t offset = directory_bytes + entry_bytes * uint32_t(images.size());
  for (size_t k = 0; k < images.size(); ++k) {
    file += char(favicon_sizes[k]);  // width
    file += char(favicon_sizes[k]);  // height
    file += char(0);                 // no colour table
    file += char(0);                 // reserved
    put16(file, 1);                  // planes
    put16(file, 32);                 // bits a pixel
    put32(file, uint32_t(images[k].size()));
    put32(file, offset);
    offset += uint32_t(images[k].size());
  }
  for (const std::string& image : images) file += image;
  std::FILE* out = std::fopen(argv[1], "wb");
  const bool written = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (out == nullptr || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "vortalis-favicon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
