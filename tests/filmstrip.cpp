// SPDX-License-Identifier: GPL-3.0-or-later
// filmstrip FILM COUNT STRIP.png: COUNT frames of a film, evenly spaced from
// the first to the last, side by side in one PNG, as the film shows them
// (decoded through FFmpeg's libraries, as film_reader.h reads films for the
// tests). It makes the frame strip in the README from a film that
// vortalis-render made.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "film_reader.h"

namespace {

constexpr int gap_pixels = 4;  // white between the frames

bool write_strip(const char* path, const std::vector<uint8_t>& rgb, int width, int height) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int row = 0; row < height; ++row) png_write_row(png, &rgb[size_t(row) * size_t(width) * 3]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc == 4 ? std::atoi(argv[2]) : 0;
  if (count < 2) {
    std::fprintf(stderr, "usage: filmstrip FILM COUNT STRIP.png (COUNT 2 or more)\n");
    return 2;
  }
  const FilmFile whole = read_film(argv[1], {});
  if (!whole.read || whole.frames < count) {
    std::fprintf(stderr, "filmstrip: cannot read %d frames of %s\n", count, argv[1]);
    return 1;
  }
  std::set<int> wanted;
  for (int k = 0; k < count; ++k) wanted.insert(int(int64_t(k) * (whole.frames - 1) / (count - 1)));
  const FilmFile film = read_film(argv[1], wanted);
  const int width = count * film.width + (count - 1) * gap_pixels, height = film.height;
  std::vector<uint8_t> strip(size_t(width) * size_t(height) * 3, 255);
  for (size_t k = 0; k < film.rgb.size(); ++k)
    for (int row = 0; row < height; ++row)
      std::copy_n(&film.rgb[k][size_t(row) * size_t(film.width) * 3], size_t(film.width) * 3,
                  &strip[(size_t(row) * size_t(width) + k * size_t(film.width + gap_pixels)) * 3]);
  if (!write_strip(argv[3], strip, width, height)) {
    std::fprintf(stderr, "filmstrip: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
