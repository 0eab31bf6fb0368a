// The picture into a buffer of its own, through the same renderers as the
// program's screen, cut into pieces that every worker writes straight into
// the buffer. Only the low 8 bits of a colour value are kept, as plot keeps
// them.
#include "cli/image.h"

#include <new>

#include "display/palette.h"
#include "render/picture.h"

namespace {

constexpr int level_decomposition = 2;

struct RenderTarget {
  int width;
  Progress* progress;
};

void rows_done(void* context, int, int count) {
  auto& target = *static_cast<RenderTarget*>(context);
  progress_advance(*target.progress,
                   static_cast<uint64_t>(count) * static_cast<uint64_t>(target.width));
}

}  // namespace

bool allocate_image(Image& image, int width, int height) {
  image.width = width;
  image.height = height;
  image.pixels.reset(new (std::nothrow)
                         uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height)]);
  return image.pixels != nullptr;
}

void rotated_palette(int offset, uint8_t table[256][3]) {
  for (int k = 0; k < 3; ++k) table[0][k] = palette[0][k];
  for (int z = 1; z <= cycle_ring_size; ++z) {
    int y = z + offset;
    if (y > cycle_ring_size) y -= cycle_ring_size;
    for (int k = 0; k < 3; ++k) table[z][k] = palette[y][k];
  }
}

Picture options_picture(const Options& options, const Window& window) {
  return formula_picture(options.choice, window.xcorner, window.xside, window.ycorner, window.yside,
                         options.width, options.height, options.invflag != 0,
                         options.colorflag == level_decomposition, false);
}

void render_frame(const Picture& picture, uint8_t* pixels, size_t pitch, Progress* progress) {
  RenderTarget target{picture.columns, progress};
  draw_picture_into(picture, pixels, pitch,
                    progress != nullptr ? RowSink{rows_done, &target} : RowSink{});
}

void render_image(const Options& options, Image& image, Progress& progress) {
  const Picture picture = options_picture(
      options, Window{options.xcorner, options.xside, options.ycorner, options.yside});
  set_render_threads(options.threads);
  progress_begin(progress, "render", "px",
                 static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height));
  render_frame(picture, image.pixels.get(), static_cast<size_t>(image.width), &progress);
  progress_end(progress);
}
