// SPDX-License-Identifier: GPL-3.0-or-later
// The icons' picture as the program itself draws it: formula a (third
// order, standard colours) in mode 107h on the headless machine, with a
// plane window of square pixels centred on the origin, of which the middle
// 1024 x 1024 of the screen, through the DAC, is shrunk by area averaging
// in linear light to each size.
#include "packaging/icon_picture.h"

#include <array>
#include <cmath>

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

// The plane window: 2.4 units high, centred on the origin.
constexpr double plane_height = 2.4;
constexpr double plane_width = plane_height * screen_width / screen_height;

float to_linear(float srgb) {
  return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

uint8_t to_srgb(float linear) {
  float s = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
  return uint8_t(std::lround(std::fmin(std::fmax(s, 0.0f), 1.0f) * 255));
}

// The picture as the program leaves it on the machine: video memory
// through the DAC, the middle square only.
Image draw_icon_picture() {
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
