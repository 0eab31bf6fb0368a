// SPDX-License-Identifier: GPL-3.0-or-later
// The picture as vortalis-render holds it: one byte a pixel at any size, the
// colour table it is shown with, and the render into it.
//
// A still picture is written out while it is drawn: the writer takes each
// row as soon as the renderer has finished it, on a thread of its own, so
// that coding the file costs no time of its own when the rendering takes
// longer, and little when it does not.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/result.h"
#include "engine/catalogue.h"
#include "engine/picture.h"
#include "engine/ring.h"

struct Image {
  int width = 0, height = 0;
  std::unique_ptr<uint8_t[]> pixels;  // row after row from the top, `width` bytes each
  // While it is drawn and written at once: its rows as the ring's items, a
  // place each, published by the drawing as they are whole and released by
  // the writer as it has written them; stopped when the writer ends. Null
  // otherwise.
  engine::Ring* rows = nullptr;
};

// Row `row` of `image`, once it is whole. The writers take their rows
// through here, in order from the top.
const uint8_t* image_row(const Image& image, int row);

// A picture of width × height bytes, left as the allocator gives them; the
// problem when the memory cannot be had.
Result<Image> make_image(int width, int height);

// The picture of `options` into `image` (allocated at options' size): the
// same pixels as the program's own renderer draws on the screen. Rows are
// published to image.rows as they are finished, when it is there; the
// drawing stops once the ring is stopped.
void render_image(const Options& options, Image& image, Progress& progress);

// Writes `image` with `write`, on a thread of its own, while render_image
// draws it on this one; then shows the writing's progress until it ends.
// Returns what `write` returned.
Result<> render_and_write(const Options& options, Image& image, Progress& progress,
                          const std::function<Result<>()>& write);

// Pictures of fewer pixels are computed on the calling thread alone: a
// 128 x 128 picture of formula a takes about as long as starting a worker.
inline constexpr int least_shared_pixels = 128 * 128;

// The threads that compute the pictures of `options`: --threads, or by
// default the renderer's own choice, but for a picture too small to share
// out, which the calling thread computes sooner alone than workers could
// be started for it.
int picture_threads(const Options& options);

// The picture of the formula, scheme and inversion of `options`, at its
// size, for the plane window `window`, in the number type it needs.
engine::Picture options_picture(const Options& options, const engine::WideWindow& window);

// Every picture of vortalis-render is drawn here: `picture` into `pixels`,
// row after row from the top, `pitch` bytes apart, one byte a pixel (the low
// 8 bits of the colour value, as plot keeps them). Each finished row
// advances `progress` by its pixels, when there is one.
void render_frame(const engine::Picture& picture, uint8_t* pixels, size_t pitch,
                  Progress* progress);
