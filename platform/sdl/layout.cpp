// The window geometry: the destination at the screen's aspect, the sharp
// whole-factor enlargement, and the first window size.
#include "platform/sdl/layout.h"

#include <algorithm>
#include <cstdint>

#include "platform/pc.h"

namespace pc::sdl {

namespace {
constexpr int vga_mode = 0x13;
constexpr int monitor_aspect_width = 4, monitor_aspect_height = 3;
// Room left around the first window for its frame and title bar.
constexpr int window_margin = 64;

// a * b / c, rounded to nearest, without overflow for window sizes.
int scaled(int a, int b, int c) { return int((int64_t{a} * b * 2 + c) / (int64_t{c} * 2)); }
}  // namespace

ScreenShape screen_shape(int video_mode, int width, int height) {
  if (width <= 0 || height <= 0)
    return {text_columns * text_glyph_width, text_rows * text_glyph_height, monitor_aspect_width,
            monitor_aspect_height};
  if (video_mode == vga_mode) return {width, height, monitor_aspect_width, monitor_aspect_height};
  return {width, height, width, height};
}

Layout layout(int output_width, int output_height, const ScreenShape& shape, int max_texture) {
  Layout result{{0, 0, 0, 0}, 1, 1};
  if (output_width <= 0 || output_height <= 0 || shape.width <= 0 || shape.height <= 0)
    return result;
  Rect& d = result.destination;
  // Wider than the screen's aspect: full height, bars left and right.
  if (int64_t{output_width} * shape.aspect_height > int64_t{output_height} * shape.aspect_width) {
    d.height = output_height;
    d.width = std::min(output_width, scaled(output_height, shape.aspect_width, shape.aspect_height));
  } else {
    d.width = output_width;
    d.height = std::min(output_height, scaled(output_width, shape.aspect_height, shape.aspect_width));
  }
  d.width = std::max(d.width, 1);
  d.height = std::max(d.height, 1);
  d.x = (output_width - d.width) / 2;
  d.y = (output_height - d.height) / 2;
  result.factor_x = std::max(1, d.width / shape.width);
  result.factor_y = std::max(1, d.height / shape.height);
  if (max_texture > 0) {
    result.factor_x = std::max(1, std::min(result.factor_x, max_texture / shape.width));
    result.factor_y = std::max(1, std::min(result.factor_y, max_texture / shape.height));
  }
  return result;
}

Rect initial_window(int usable_width, int usable_height) {
  const int base_width = 640, base_height = 480;
  int room_width = usable_width - window_margin;
  int room_height = usable_height - window_margin;
  int factor = std::min(room_width / base_width, room_height / base_height);
  if (factor >= 1) return {0, 0, base_width * factor, base_height * factor};
  // A display smaller than 640 x 480: the largest 4:3 window that fits.
  Layout fit = layout(std::max(room_width, 1), std::max(room_height, 1),
                      {base_width, base_height, monitor_aspect_width, monitor_aspect_height});
  return {0, 0, fit.destination.width, fit.destination.height};
}

}  // namespace pc::sdl
