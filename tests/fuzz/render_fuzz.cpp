// SPDX-License-Identifier: GPL-3.0-or-later
// The renderers on any plane window: huge, tiny, negative, zero, infinite
// or not a number, with or without the inversion mapping and under either
// colour scheme, on a small headless screen. Nothing they do may be
// undefined, and the threaded renderer must draw what the plain
// one-pixel-after-another procedure draws, pixel for pixel, touching
// nothing outside the picture.
//
// Input: formula, flags and screen size (three bytes), then the four window
// values, each a kind byte and up to eight bytes: raw bits, a fraction, a
// power of two or one of a few special values.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/picture.h"
#include "platform/headless/session.h"
#include "render/render.h"

namespace {

using pc::headless::Session;

constexpr int fill = 120;
constexpr double specials[] = {
    0.0,
    -0.0,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    NAN,
    DBL_MAX,
    -DBL_MAX,
    DBL_MIN,
    std::numeric_limits<double>::denorm_min(),
    1e-300,
    1e300,
    1e-10,
    16.0,
    -8.0,
    12.0,
    -6.0,
    1.0,
    -1.0,
};

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint64_t bytes(int n) {
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) value |= uint64_t{byte()} << (8 * i);
    return value;
  }
};

double window_value(Input& in) {
  const uint8_t kind = in.byte();
  switch (kind % 4) {
    case 0: {
      const uint64_t bits = in.bytes(8);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case 1:
      return static_cast<int32_t>(in.bytes(4)) / 1e6;
    case 2: {
      const int exponent = static_cast<int16_t>(in.bytes(2)) % 1100;
      const double mantissa = 1 + in.byte() / 256.0;
      return std::ldexp(kind & 4 ? -mantissa : mantissa, exponent);
    }
    default:
      return specials[in.byte() % std::size(specials)];
  }
}

void check(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "renderer: %s %s\n", what, detail.c_str());
  std::abort();
}

std::vector<uint8_t> screen(const Session& session, int columns, int rows) {
  std::vector<uint8_t> pixels;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col) pixels.push_back(session.pixel(col, row));
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Input in{data, size};
  const int choice = 1 + in.byte() % engine::formula_count;
  const uint8_t flags = in.byte();
  const int colorflag = 1 + (flags & 1);
  const int invflag = (flags >> 1) & 1;
  const int threads = 1 + (flags >> 2) % 4;
  const uint8_t shape = in.byte();
  const int xres = 1 + shape % 24, yres = 1 + shape / 24 % 10;
  const double xcorner = window_value(in), xside = window_value(in);
  const double ycorner = window_value(in), yside = window_value(in);
  char window[160];
  std::snprintf(window, sizeof window, "%c%s%s, %d x %d, window %.17g %.17g %.17g %.17g",
                engine::formula(choice).letter, colorflag == 2 ? " level" : "",
                invflag ? " inverted" : "", xres, yres, xcorner, xside, ycorner, yside);

  pc::AdapterConfig adapter;
  adapter.memory_blocks = 1;
  Session session(adapter);
  std::vector<uint8_t> drawn, plain;
  session.run([&] {
    state = ProgramState{};
    setmode(0x13);
    cls(fill);
    state.xres = static_cast<int16_t>(xres);
    state.yres = static_cast<int16_t>(yres);
    state.colorflag = static_cast<int16_t>(colorflag);
    state.invflag = static_cast<int16_t>(invflag);
    state.render_threads = threads;
    renderer_of(choice)(xcorner, xside, ycorner, yside);
    drawn = screen(session, xres + 1, yres + 1);

    cls(fill);
    engine::Picture picture{};
    picture.choice = choice;
    picture.xcorner = xcorner;
    picture.deltax = xside / xres;
    picture.ycorner = ycorner;
    picture.deltay = yside / yres;
    picture.columns = xres;
    picture.rows = yres;
    picture.inversion = invflag != 0;
    picture.scheme = engine::scheme_of(colorflag);
    engine::draw_picture_plain(picture, plot_sink(KeyTest::none));
    plain = screen(session, xres + 1, yres + 1);
    return 0;
  });
  for (int row = 0; row <= yres; ++row)
    for (int col = 0; col <= xres; ++col) {
      const size_t at = static_cast<size_t>(row) * (xres + 1) + col;
      if (col == xres || row == yres)
        check(drawn[at] == fill, "drew outside the picture:", window);
      else
        check(drawn[at] == plain[at], "differs from the plain procedure at",
              "(" + std::to_string(col) + ", " + std::to_string(row) +
                  "): " + std::to_string(drawn[at]) + " instead of " + std::to_string(plain[at]) +
                  "; " + window);
    }
  return 0;
}
