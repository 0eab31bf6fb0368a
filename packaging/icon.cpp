// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the application icons from a picture that the program itself draws:
// formula a (third order, standard colours) in mode 107h on the headless
// machine, with a plane window of square pixels centred on the origin. The
// middle 1024 x 1024 of the screen, through the DAC, is shrunk by area
// averaging in linear light to each icon size and written as PNG, and at one
// size as the C++ source of the running window's icon.
//
// Usage: vortalis-icon DIRECTORY   (writes DIRECTORY/NxN.png for each size
//                                   and DIRECTORY/window_icon.cpp)
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "platform/headless/session.h"
#include "render/render.h"

namespace {

constexpr int mode_sxga = 0x107;
constexpr int screen_width = 1280, screen_height = 1024;
constexpr int square = 1024;  // the middle of the screen that the icon shows
constexpr int fill_color = 120;
constexpr int icon_sizes[] = {16, 32, 48, 64, 128, 256};
// The window's icon (_NET_WM_ICON): one size, which window managers scale.
constexpr int window_icon_size = 64;

// The plane window: 2.4 units high, centred on the origin.
constexpr double plane_height = 2.4;
constexpr double plane_width = plane_height * screen_width / screen_height;

struct Image {
  int size;
  std::vector<float> linear;  // size x size x 3, linear light 0 to 1
};

float to_linear(float srgb) {
  return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f);
}

uint8_t to_srgb(float linear) {
  float s = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
  return uint8_t(std::lround(std::fmin(std::fmax(s, 0.0f), 1.0f) * 255));
}

// The picture as the program leaves it on the machine: video memory
// through the DAC, the middle square only.
Image draw_picture() {
  pc::headless::Session session;
  session.run([] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = mode_sxga;
    state.choice = 1;
    state.colorflag = 1;
    state.invflag = 0;
    setmode(mode_sxga);
    setpalette(&engine::palette[0][0]);
    cls(fill_color);
    compthird(-plane_width / 2, plane_width, -plane_height / 2, plane_height);
    return 0;
  });
  const pc::Machine& machine = session.machine();
  std::array<std::array<float, 3>, 256> colors;
  {
    std::lock_guard guard(machine.lock);
    for (int i = 0; i < 256; ++i) {
      const pc::Rgb6& e = machine.dac[i];
      colors[i] = {to_linear(e.red / 63.0f), to_linear(e.green / 63.0f), to_linear(e.blue / 63.0f)};
    }
  }
  Image image{square, std::vector<float>(size_t(square) * square * 3)};
  const int left = (screen_width - square) / 2, top = (screen_height - square) / 2;
  for (int y = 0; y < square; ++y)
    for (int x = 0; x < square; ++x) {
      const uint8_t index = session.pixel(left + x, top + y);
      for (int c = 0; c < 3; ++c) image.linear[(size_t(y) * square + x) * 3 + c] = colors[index][c];
    }
  return image;
}

// Each output pixel is the average of the source area it covers, parts of
// pixels at its edges counted by the part covered.
Image shrink(const Image& source, int size) {
  Image out{size, std::vector<float>(size_t(size) * size * 3, 0.0f)};
  const double scale = double(source.size) / size;
  std::vector<std::vector<std::pair<int, double>>> spans(static_cast<size_t>(size));
  for (int o = 0; o < size; ++o) {
    const double from = o * scale, to = (o + 1) * scale;
    for (int s = int(from); s < int(std::ceil(to)) && s < source.size; ++s) {
      double weight = std::fmin(to, s + 1.0) - std::fmax(from, double(s));
      if (weight > 0) spans[size_t(o)].push_back({s, weight / scale});
    }
  }
  for (int oy = 0; oy < size; ++oy)
    for (int ox = 0; ox < size; ++ox)
      for (auto [sy, wy] : spans[size_t(oy)])
        for (auto [sx, wx] : spans[size_t(ox)])
          for (int c = 0; c < 3; ++c)
            out.linear[(size_t(oy) * size + ox) * 3 + c] +=
                float(wy * wx) * source.linear[(size_t(sy) * source.size + sx) * 3 + c];
  return out;
}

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
  const Image picture = draw_picture();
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
