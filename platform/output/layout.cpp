// SPDX-License-Identifier: GPL-3.0-or-later
// The window geometry. A screen's pixels have the shape p = fy / fx (the
// vertical over the horizontal enlargement that shows the screen at 4:3):
// 1 for 640 x 480 and the other 4:3 modes, 6/5 for 320 x 200 and the text
// screen, 15/16 for 1280 x 1024. Whole factors in both directions exist
// only in that ratio, so its lowest terms give the smallest whole window.
#include "platform/output/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "platform/pc.h"

namespace pc::output {

namespace {
constexpr int monitor_aspect_width = 4, monitor_aspect_height = 3;
// Room left around the first window for its frame and title bar.
constexpr int window_margin = 64;

// a * b / c, rounded to nearest, without overflow for window sizes.
int scaled(int a, int b, int c) { return int((int64_t{a} * b * 2 + c) / (int64_t{c} * 2)); }

// The largest rectangle at `shape`'s aspect that fits, centred.
Rect fit(int output_width, int output_height, const ScreenShape& shape) {
  Rect d{0, 0, 0, 0};
  // Wider than the screen's aspect: full height, bars left and right.
  if (int64_t{output_width} * shape.aspect_height > int64_t{output_height} * shape.aspect_width) {
    d.height = output_height;
    d.width =
        std::min(output_width, scaled(output_height, shape.aspect_width, shape.aspect_height));
  } else {
    d.width = output_width;
    d.height =
        std::min(output_height, scaled(output_width, shape.aspect_height, shape.aspect_width));
  }
  d.width = std::max(d.width, 1);
  d.height = std::max(d.height, 1);
  d.x = (output_width - d.width) / 2;
  d.y = (output_height - d.height) / 2;
  return d;
}

// The pixels' shape fy / fx in lowest terms.
struct PixelShape {
  int64_t fx, fy;
};
PixelShape pixel_shape(const ScreenShape& s) {
  const int64_t fx = int64_t{s.aspect_width} * s.height, fy = int64_t{s.aspect_height} * s.width;
  const int64_t common = std::gcd(fx, fy);
  return {fx / common, fy / common};
}

// Whole factors for an output: for each height factor from the largest
// down, the width factor nearest the pixels' shape; the first that fits.
Layout whole_layout(int output_width, int output_height, const ScreenShape& shape) {
  const PixelShape p = pixel_shape(shape);
  for (int fy = output_height / shape.height; fy >= 1; --fy) {
    const int fx = std::max(1, int((2 * fy * p.fx + p.fy) / (2 * p.fy)));
    const int width = shape.width * fx, height = shape.height * fy;
    if (width <= output_width)
      return {{(output_width - width) / 2, (output_height - height) / 2, width, height}, fx, fy};
  }
  return {fit(output_width, output_height, shape), 1, 1};
}
}  // namespace

std::optional<Scaling> scaling_named(std::string_view name) {
  if (name == "sharp") return Scaling::sharp;
  if (name == "whole") return Scaling::whole;
  if (name == "smooth") return Scaling::smooth;
  return std::nullopt;
}

ScreenShape screen_shape(int width, int height) {
  if (width <= 0 || height <= 0)
    return {text_columns * text_glyph_width, text_rows * text_glyph_height, monitor_aspect_width,
            monitor_aspect_height};
  return {width, height, monitor_aspect_width, monitor_aspect_height};
}

Layout layout(int output_width, int output_height, const ScreenShape& shape, Scaling scaling,
              int max_texture) {
  if (output_width <= 0 || output_height <= 0 || shape.width <= 0 || shape.height <= 0)
    return {{0, 0, 0, 0}, 1, 1};
  if (scaling == Scaling::whole) return whole_layout(output_width, output_height, shape);
  Layout result{fit(output_width, output_height, shape), 1, 1};
  if (scaling == Scaling::smooth) return result;
  const Rect& d = result.destination;
  result.factor_x = std::max(1, d.width / shape.width);
  result.factor_y = std::max(1, d.height / shape.height);
  if (max_texture > 0) {
    result.factor_x = std::max(1, std::min(result.factor_x, max_texture / shape.width));
    result.factor_y = std::max(1, std::min(result.factor_y, max_texture / shape.height));
  }
  return result;
}

Rect first_window(int usable_width, int usable_height, const ScreenShape& shape) {
  const int room_width = std::max(usable_width - window_margin, 1);
  const int room_height = std::max(usable_height - window_margin, 1);
  const PixelShape p = pixel_shape(shape);
  // Both whole: multiples of the smallest such window.
  const int64_t step_width = shape.width * p.fx, step_height = shape.height * p.fy;
  const int64_t times = std::min(room_width / step_width, room_height / step_height);
  if (times >= 1) return {0, 0, int(step_width * times), int(step_height * times)};
  // One whole: each width factor with the height it takes, and each height
  // factor with its width; neither shrinks the other direction.
  Rect best{0, 0, 0, 0};
  auto consider = [&](int width, int height) {
    if (width < shape.width || height < shape.height) return;
    if (width > room_width || height > room_height) return;
    if (int64_t{width} * height > int64_t{best.width} * best.height) best = {0, 0, width, height};
  };
  for (int fx = 1; shape.width * fx <= room_width; ++fx) {
    const int width = shape.width * fx;
    consider(width, scaled(width, shape.aspect_height, shape.aspect_width));
  }
  for (int fy = 1; shape.height * fy <= room_height; ++fy) {
    const int height = shape.height * fy;
    consider(scaled(height, shape.aspect_width, shape.aspect_height), height);
  }
  if (best.width > 0) return best;
  const Rect all = fit(room_width, room_height, shape);
  return {0, 0, all.width, all.height};
}

}  // namespace pc::output
