// SPDX-License-Identifier: GPL-3.0-or-later
// The picture into a buffer of its own, through the same renderers as the
// program's screen, cut into pieces that every worker writes straight into
// the buffer. Only the low 8 bits of a colour value are kept, as plot keeps
// them. While a picture is drawn and written at once, its rows are the
// items of a ring (engine/ring.h) with a place for each: the drawing
// publishes them as they are finished, the writer on its own thread takes
// them in order and releases each once written, and its end stops the ring.
#include "cli/image.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "cli/picture_threads.h"
#include "engine/picture.h"

namespace {

struct RenderTarget {
  int width;
  Progress* progress;
  engine::Ring* drawn;
};

bool rows_done(void* context, int first, int count) {
  auto& target = *static_cast<RenderTarget*>(context);
  progress_advance(*target.progress,
                   static_cast<uint64_t>(count) * static_cast<uint64_t>(target.width));
  if (target.drawn == nullptr) return true;
  for (int row = first; row < first + count; ++row) target.drawn->publish(row);
  // A writer that has ended early failed: what is left is not wanted.
  return !target.drawn->stopped();
}

// The picture of `options` into `image`, telling `progress` of its rows and
// publishing them to `drawn` when it is there.
void draw_image(const Options& options, Image& image, Progress& progress, engine::Ring* drawn) {
  const engine::Picture picture = options_picture(options, options.window);
  progress_begin(progress, "render", "px",
                 static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height));
  RenderTarget target{picture.columns, &progress, drawn};
  engine::draw_picture_into(picture, image.pixels.get(), static_cast<size_t>(image.width),
                            engine::RowSink{rows_done, &target});
  progress_end(progress);
}

// How often the writing's progress is looked at once the rendering is done.
constexpr auto writing_progress_interval = std::chrono::milliseconds(100);

}  // namespace

const uint8_t* ImageRows::wait_row(int row) const {
  // The ring is stopped only once the writer has ended.
  if (drawn_ != nullptr) drawn_->take(row);
  return image_->pixels.get() + static_cast<size_t>(row) * static_cast<size_t>(width);
}

void ImageRows::done_with(int row) const {
  if (drawn_ != nullptr) drawn_->release(row);
}

Result<Image> make_image(int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  Image image;
  image.width = width;
  image.height = height;
  try {
    image.pixels = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  } catch (const std::bad_alloc&) {
    char text[96];
    std::snprintf(text, sizeof text, "not enough memory for a %d x %d picture (%.0f MiB)", width,
                  height, static_cast<double>(bytes) / (1024.0 * 1024.0));
    return Problem{text};
  }
  return image;
}

engine::Picture options_picture(const Options& options, const engine::WideWindow& window) {
  engine::Picture picture = engine::formula_picture(
      options.choice, window, options.width, options.height, options.invflag != 0, options.scheme);
  picture.steps = options.steps;
  picture.threads = picture_threads(options.threads, options.width, options.height);
  return picture;
}

void render_frame(const engine::Picture& picture, uint8_t* pixels, size_t pitch) {
  engine::draw_picture_into(picture, pixels, pitch);
}

void render_image(const Options& options, Image& image, Progress& progress) {
  draw_image(options, image, progress, nullptr);
}

Result<> render_and_write(const Options& options, Image& image, Progress& progress,
                          const std::function<Result<>(ImageRows rows)>& write) {
  // A picture that one thread computes is written after it on that thread:
  // starting another would take longer than both.
  if (picture_threads(options.threads, options.width, options.height) == 1) {
    render_image(options, image, progress);
    return write(ImageRows(image));
  }
  engine::Ring drawn(image.height);
  Result<> written;
  std::thread writer([&] {
    written = write(ImageRows(image, drawn));
    drawn.stop();
  });
  draw_image(options, image, progress, &drawn);
  progress_begin(progress, "encode", "px",
                 static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height));
  for (int shown = 0; !drawn.stopped();) {
    const int now = drawn.await_released(shown, writing_progress_interval);
    progress_advance(progress,
                     static_cast<uint64_t>(now - shown) * static_cast<uint64_t>(image.width));
    shown = now;
  }
  progress_end(progress);
  writer.join();
  return written;
}
