// SPDX-License-Identifier: GPL-3.0-or-later
// The picture as vortalis-render holds it, one byte a pixel at any size,
// the render into it, and its rows as its writer takes them.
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
#include "engine/catalogue.h"
#include "engine/picture.h"
#include "engine/ring.h"
#include "record/result.h"

struct Image {
  int width = 0, height = 0;
  std::unique_ptr<uint8_t[]> pixels;  // row after row from the top, `width` bytes each
};

// The rows of an image as its writer takes them, one after another from the
// top: each once it is whole. A whole image's rows are all there; the rows
// of one that render_and_write draws while it is written come as the
// drawing finishes them, and the writer tells how far it has come.
class ImageRows {
 public:
  // The rows of a whole image.
  explicit ImageRows(const Image& image)
      : width(image.width), height(image.height), image_(&image) {}
  // The rows of `image` while it is drawn: row k is item k of `drawn`,
  // published by the drawing once it is whole.
  ImageRows(const Image& image, engine::Ring& drawn) : ImageRows(image) { drawn_ = &drawn; }

  const int width, height;

  // Row `row`, waiting until it is whole.
  const uint8_t* wait_row(int row) const;
  // Row `row` is written.
  void done_with(int row) const;

 private:
  const Image* image_;
  engine::Ring* drawn_ = nullptr;
};

// A picture of width × height bytes, left as the allocator gives them; the
// problem when the memory cannot be had.
Result<Image> make_image(int width, int height);

// The picture of `options` into `image` (allocated at options' size): the
// same pixels as the program's own renderer draws on the screen.
void render_image(const Options& options, Image& image, Progress& progress);

// Draws `image` on this thread, as render_image does, while `write`, on a
// thread of its own, writes its rows as they come; then shows the
// writing's progress until it ends. Returns what `write` returned.
Result<> render_and_write(const Options& options, Image& image, Progress& progress,
                          const std::function<Result<>(ImageRows rows)>& write);

// The picture of the formula, scheme, inversion and threads of `options`,
// at its size, for the plane window `window`, in the number type it needs.
engine::Picture options_picture(const Options& options, const engine::WideWindow& window);

// A film's frame: `picture` into `pixels`, row after row from the top,
// `pitch` bytes apart, one byte a pixel (the low 8 bits of the colour
// value, as plot keeps them).
void render_frame(const engine::Picture& picture, uint8_t* pixels, size_t pitch);
