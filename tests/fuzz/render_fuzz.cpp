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
//
// With flag 0x10 the window is a deep one, as vortalis-render and the
// exploration reach them: corners within the dialogue's limits carried to
// some 150 bits, sides from 2^-10 down to 2^-190, in the number type that
// the window needs or (flags 0x20 and 0x40) one wider; drawn by the
// engine's threaded procedure into a buffer, it must be what the plain
// procedure draws in that type.
#include <algorithm>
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
#include "engine/wide_window.h"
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

// A corner of a deep window: within +-8, and two terms below its double.
engine::BigFloat deep_corner(Input& in) {
  const double first = static_cast<int32_t>(in.bytes(4)) % 8'000'000 / 1e6;
  const double second = std::ldexp(static_cast<int16_t>(in.bytes(2)), -70);
  const double third = std::ldexp(static_cast<int16_t>(in.bytes(2)), -140);
  constexpr int bits = 256;
  return engine::BigFloat(first, bits) + second + third;
}

// A side from 2^-10 to past four doubles' reach.
engine::BigFloat deep_side(Input& in) {
  return std::ldexp(1 + in.byte() / 256.0, -(10 + in.byte() % 211));
}

void draw_deep(Input& in, int choice, uint8_t flags, int columns, int rows) {
  const engine::BigFloat xcorner = deep_corner(in), xside = deep_side(in);
  const engine::BigFloat ycorner = deep_corner(in), yside = deep_side(in);
  engine::Picture picture =
      engine::formula_picture(choice, engine::WideWindow{xcorner, xside, ycorner, yside}, columns,
                              rows, (flags & 2) != 0, engine::scheme_of(1 + (flags & 1)));
  const int wider = (flags >> 5) & 3;
  if (picture.precision != engine::Precision::doubles &&
      picture.precision != engine::Precision::big_float && wider > 0)
    picture.precision = engine::Precision(std::min(int(engine::Precision::four_doubles),
                                                   engine::parts_of(picture.precision) + wider));
  picture.threads = 1 + (flags >> 2) % 4;
  std::vector<uint8_t> drawn(size_t(columns) * size_t(rows), fill);
  engine::draw_picture_into(picture, drawn.data(), size_t(columns));
  struct Plain {
    std::vector<uint8_t> pixels;
    int columns;
  } plain{std::vector<uint8_t>(drawn.size(), fill), columns};
  engine::draw_picture_plain(
      picture,
      engine::ColumnSink{[](void* context, int col, const int* colors, int count) {
                           auto& into = *static_cast<Plain*>(context);
                           for (int row = 0; row < count; ++row)
                             into.pixels[size_t(row) * size_t(into.columns) + size_t(col)] =
                                 uint8_t(colors[row]);
                           return true;
                         },
                         &plain});
  char window[160];
  std::snprintf(window, sizeof window,
                "%c%s%s, %d x %d, deep window %.17g %.3g %.17g %.3g, %d parts",
                engine::formula(choice).letter, flags & 1 ? " level" : "",
                flags & 2 ? " inverted" : "", columns, rows, xcorner.to_double(), xside.to_double(),
                ycorner.to_double(), yside.to_double(), engine::parts_of(picture.precision));
  for (size_t at = 0; at < drawn.size(); ++at)
    check(drawn[at] == plain.pixels[at], "differs from the plain procedure at",
          std::to_string(at) + ": " + std::to_string(drawn[at]) + " instead of " +
              std::to_string(plain.pixels[at]) + "; " + window);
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
  if (flags & 0x10) {
    draw_deep(in, choice, flags, xres, yres);
    return 0;
  }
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
