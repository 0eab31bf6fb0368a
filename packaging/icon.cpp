// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the application icons from the picture that the program itself
// draws (icon_picture.h): written as PNG at each icon size, and at one size
// as the C++ source of the running window's icon.
//
// Usage: vortalis-icon DIRECTORY   (writes DIRECTORY/NxN.png for each size
//                                   and DIRECTORY/window_icon.cpp)
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "packaging/icon_picture.h"

namespace {

constexpr int icon_sizes[] = {16, 32, 48, 64, 128, 256};
// The window's icon (_NET_WM_ICON): one size, which window managers scale.
constexpr int window_icon_size = 64;

bool write_png(const std::string& path, const Image& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(image.size), png_uint_32(image.size), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(image.size) * 3);
  for (int y = 0; y < image.size; ++y) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = to_srgb(image.linear[size_t(y) * row.size() + i]);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The icon as 0xAARRGGBB words for packaging/window_icon.h.
bool write_icon_source(const std::string& path, const Image& image) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file,
               "// Written by vortalis-icon (packaging/icon.cpp) at build time.\n"
               "#include \"packaging/window_icon.h\"\n\n"
               "namespace {\nconst uint32_t pixels[%d * %d] = {\n",
               image.size, image.size);
  for (int i = 0; i < image.size * image.size; ++i) {
    uint32_t argb = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
      argb |= uint32_t{to_srgb(image.linear[size_t(i) * 3 + c])} << (16 - 8 * c);
    std::fprintf(file, "0x%08X,%s", argb, i % 8 == 7 ? "\n" : " ");
  }
  std::fprintf(file, "};\n}  // namespace\n\nconst pc::sdl::WindowIcon window_icon{%d, pixels};\n",
               image.size);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vortalis-icon DIRECTORY\n", stderr);
    return 2;
  }
  const Image picture = draw_icon_picture();
  for (int size : icon_sizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
    const std::string path = std::string(argv[1]) + "/" + name;
    if (!write_png(path, shrink(picture, size))) {
      std::fprintf(stderr, "vortalis-icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const std::string source = std::string(argv[1]) + "/window_icon.cpp";
  if (!write_icon_source(source, shrink(picture, window_icon_size))) {
    std::fprintf(stderr, "vortalis-icon: cannot write %s\n", source.c_str());
    return 1;
  }
  return 0;
}
