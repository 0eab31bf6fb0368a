// SPDX-License-Identifier: GPL-3.0-or-later
// Where the adapter's picture goes in the host's window (the desktop's, or
// the page's canvas), how it is scaled there, and the window size that
// suits each screen. Every screen fills a 4:3
// picture, as on the monitors of its time, whatever its pixels' shape.
//
// Three scalings. Sharp (the default): the picture is first enlarged by
// whole factors with nearest-neighbour sampling (every source pixel becomes
// the same block of output pixels), and that intermediate image is then
// scaled smoothly to the destination, so it stays sharp at any window size
// without some rows or columns being doubled and others not. Whole: only
// whole factors, as large as fit, with black borders around. Smooth: scaled
// straight to the destination with blending. The page scales sharp only.
#pragma once

#include <optional>
#include <string_view>

namespace pc::output {

enum class Scaling { sharp, whole, smooth };

// "sharp", "whole" or "smooth".
std::optional<Scaling> scaling_named(std::string_view name);

// What the adapter shows, in source pixels, and the shape it has on a PC
// monitor.
struct ScreenShape {
  int width, height;
  int aspect_width, aspect_height;
};

inline constexpr int text_glyph_width = 8;
inline constexpr int text_glyph_height = 16;

// The shape of a graphics screen of `width` x `height` pixels, or of the
// text screen when they are 0.
ScreenShape screen_shape(int width, int height);

struct Rect {
  int x, y, width, height;
  bool operator==(const Rect&) const = default;
};

struct Layout {
  Rect destination;        // in output pixels, centred
  int factor_x, factor_y;  // whole enlargement of the sharp intermediate image
  bool operator==(const Layout&) const = default;
};

// The layout for an output of `output_width` x `output_height` pixels (the
// renderer's real pixels, not window points). Sharp and smooth fill the
// output at the screen's aspect; sharp's factors are the largest that fit
// the destination, at least 1, and keep the intermediate image within
// `max_texture` pixels a side when that is above 0 (smooth's are 1). Whole
// takes the largest whole factors whose ratio comes nearest the pixels'
// shape and that fit (the destination is the enlarged picture itself); a
// screen larger than the output is shrunk as smooth does.
Layout layout(int output_width, int output_height, const ScreenShape& shape, Scaling scaling,
              int max_texture = 0);

// A window size for `shape` that fits `usable_width` x `usable_height` (a
// display's usable area, in pixels) with room for the window's frame, at
// the screen's aspect: the largest in which both factors are whole; where
// none fits, the largest in which one is (the other enlarging too); where
// none of those fits, the largest that fits.
Rect first_window(int usable_width, int usable_height, const ScreenShape& shape);

}  // namespace pc::output
