// Where the adapter's picture goes in the window, and how it is scaled there.
//
// The picture is first enlarged by whole factors with nearest-neighbour
// sampling (every source pixel becomes the same block of output pixels), and
// that intermediate image is then scaled smoothly to the destination. So the
// picture stays sharp at any window size without some rows or columns being
// doubled and others not. Nothing here needs SDL.
#pragma once

namespace pc::sdl {

// What the adapter shows, in source pixels, and the shape it has on a PC
// monitor: 4:3 for the text screen and mode 13h, square pixels for the VESA
// modes (so 1280 x 1024 is 5:4).
struct ScreenShape {
  int width, height;
  int aspect_width, aspect_height;
};

inline constexpr int text_glyph_width = 8;
inline constexpr int text_glyph_height = 16;

// The shape of video mode `video_mode`; `width` and `height` are the
// adapter's graphics resolution (0 in text mode).
ScreenShape screen_shape(int video_mode, int width, int height);

struct Rect {
  int x, y, width, height;
  bool operator==(const Rect&) const = default;
};

struct Layout {
  Rect destination;      // in output pixels, centred, with the screen's aspect
  int factor_x, factor_y;  // whole enlargement of the sharp intermediate image
  bool operator==(const Layout&) const = default;
};

// The layout for an output of `output_width` x `output_height` pixels (the
// renderer's real pixels, not window points). The factors are the largest
// that fit the destination, at least 1, and keep the intermediate image
// within `max_texture` pixels a side when that is above 0.
Layout layout(int output_width, int output_height, const ScreenShape& shape, int max_texture = 0);

// A window size that fits `usable_width` x `usable_height` (a display's
// usable area) with room for the window's frame: the largest whole multiple
// of 640 x 480 (the text screen at 4:3) that fits, or less at 4:3.
Rect initial_window(int usable_width, int usable_height);

}  // namespace pc::sdl
