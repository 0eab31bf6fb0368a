// The picture into a buffer of its own, through the same renderers as the
// program's screen, cut into pieces that every worker writes straight into
// the buffer. Only the low 8 bits of a colour value are kept, as plot keeps
// them. The rows finished are passed through the image's gate to a writer
// on another thread.
#include "cli/image.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <thread>

#include "engine/picture.h"

namespace {

struct RenderTarget {
  int width;
  Progress* progress;
  RowGate* gate;
};

void rows_done(void* context, int first, int count) {
  auto& target = *static_cast<RenderTarget*>(context);
  if (target.progress != nullptr)
    progress_advance(*target.progress,
                     static_cast<uint64_t>(count) * static_cast<uint64_t>(target.width));
  if (target.gate != nullptr) {
    {
      std::lock_guard guard(target.gate->lock);
      target.gate->drawn = first + count;
    }
    target.gate->changed.notify_all();
  }
}

// `picture` into `pixels`, telling `progress` and `gate` of its rows.
void draw_rows(const engine::Picture& picture, uint8_t* pixels, size_t pitch, Progress* progress,
               RowGate* gate) {
  RenderTarget target{picture.columns, progress, gate};
  const bool told = progress != nullptr || gate != nullptr;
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

engine::Picture options_picture(const Options& options, const engine::Window& window) {
  return engine::formula_picture(options.choice, window.xcorner, window.xside, window.ycorner,
                                 window.yside, options.width, options.height, options.invflag != 0,
                                 options.scheme);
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
  if (image.gate != nullptr) {
    RowGate& gate = *image.gate;
    std::unique_lock guard(gate.lock);
    gate.written = row;
    gate.changed.notify_all();
    gate.changed.wait(guard, [&] { return gate.drawn > row; });
  }
  return image.pixels.get() + static_cast<size_t>(row) * static_cast<size_t>(image.width);
}

void render_image(const Options& options, Image& image, Progress& progress) {
  const engine::Picture picture = options_picture(
      options, engine::Window{options.xcorner, options.xside, options.ycorner, options.yside});
  engine::set_render_threads(picture_threads(options));
  progress_begin(progress, "render", "px",
                 static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height));
  draw_rows(picture, image.pixels.get(), static_cast<size_t>(image.width), &progress, image.gate);
  progress_end(progress);
}

Result<> render_and_write(const Options& options, Image& image, Progress& progress,
                          const std::function<Result<>()>& write) {
  RowGate gate;
  image.gate = &gate;
  Result<> written;
  std::thread writer([&] {
    written = write();
    {
      std::lock_guard guard(gate.lock);
      gate.finished = true;
    }
    gate.changed.notify_all();
  });
  render_image(options, image, progress);
  progress_begin(progress, "encode", "px",
                 static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height));
  {
    std::unique_lock guard(gate.lock);
    for (int shown = 0; !gate.finished;) {
      gate.changed.wait_for(guard, writing_progress_interval,
                            [&] { return gate.finished || gate.written != shown; });
      progress_advance(progress, static_cast<uint64_t>(gate.written - shown) *
                                     static_cast<uint64_t>(image.width));
      shown = gate.written;
    }
  }
  progress_end(progress);
  writer.join();
  image.gate = nullptr;
  return written;
}
