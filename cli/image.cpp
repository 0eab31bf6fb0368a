// SPDX-License-Identifier: GPL-3.0-or-later
// The picture into a buffer of its own, through the same renderers as the
// program's screen, cut into pieces that every worker writes straight into
// the buffer. Only the low 8 bits of a colour value are kept, as plot keeps
// them. The rows finished are published to the image's ring of rows, where
// a writer on another thread takes them in order.
#include "cli/image.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "engine/picture.h"

namespace {

struct RenderTarget {
  int width;
  Progress* progress;
  engine::Ring* rows;
};

bool rows_done(void* context, int first, int count) {
  auto& target = *static_cast<RenderTarget*>(context);
  if (target.progress != nullptr)
    progress_advance(*target.progress,
                     static_cast<uint64_t>(count) * static_cast<uint64_t>(target.width));
  if (target.rows == nullptr) return true;
  for (int row = first; row < first + count; ++row) target.rows->publish(row);
  // A writer that has ended early failed: what is left is not wanted.
  return !target.rows->stopped();
}

// `picture` into `pixels`, telling `progress` and `rows` of its rows.
void draw_rows(const engine::Picture& picture, uint8_t* pixels, size_t pitch, Progress* progress,
               engine::Ring* rows) {
  RenderTarget target{picture.columns, progress, rows};
  const bool told = progress != nullptr || rows != nullptr;
  engine::draw_picture_into(picture, pixels, pitch,
                            told ? engine::RowSink{rows_done, &target} : engine::RowSink{});
}

// How often the writing's progress is looked at once the rendering is done.
constexpr auto writing_progress_interval = std::chrono::milliseconds(100);

}  // namespace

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
  return engine::formula_picture(options.choice, window, options.width, options.height,
                                 options.invflag != 0, options.scheme);
}

int picture_threads(const Options& options) {
  if (options.threads != 0) return options.threads;
  return int64_t(options.width) * options.height < least_shared_pixels ? 1 : 0;
}

void render_frame(const engine::Picture& picture, uint8_t* pixels, size_t pitch,
                  Progress* progress) {
  draw_rows(picture, pixels, pitch, progress, nullptr);
}

const uint8_t* image_row(const Image& image, int row) {
  if (image.rows != nullptr) {
    // Asked for a row, the writer has written the one before.
    if (row > 0) image.rows->release(row - 1);
    image.rows->take(row);
  }
  return image.pixels.get() + static_cast<size_t>(row) * static_cast<size_t>(image.width);
}

void render_image(const Options& options, Image& image, Progress& progress) {
  const engine::Picture picture = options_picture(options, options.window);
  engine::set_render_threads(picture_threads(options));
  progress_begin(progress, "render", "px",
                 static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height));
  draw_rows(picture, image.pixels.get(), static_cast<size_t>(image.width), &progress, image.rows);
  progress_end(progress);
}

Result<> render_and_write(const Options& options, Image& image, Progress& progress,
                          const std::function<Result<>()>& write) {
  // A picture that one thread computes is written after it on that thread:
  // starting another would take longer than both.
  if (picture_threads(options) == 1) {
    render_image(options, image, progress);
    return write();
  }
  engine::Ring rows(image.height);
  image.rows = &rows;
  Result<> written;
  std::thread writer([&] {
    written = write();
    rows.stop();
  });
  render_image(options, image, progress);
  progress_begin(progress, "encode", "px",
                 static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height));
  for (int shown = 0; !rows.stopped();) {
    const int now = rows.await_released(shown, writing_progress_interval);
    progress_advance(progress,
                     static_cast<uint64_t>(now - shown) * static_cast<uint64_t>(image.width));
    shown = now;
  }
  progress_end(progress);
  writer.join();
  image.rows = nullptr;
  return written;
}
