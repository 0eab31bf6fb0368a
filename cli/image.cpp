// The picture into a buffer of its own, through the same renderers and the
// same fast path as the program's screen: drawpicture hands each finished
// column to a sink instead of plot. Only the low 8 bits of a colour value
// are kept, as plot keeps them.
#include "cli/image.h"

#include <new>

#include "flow/state.h"
#include "render/picture.h"

namespace {

constexpr int ring_size = 255;  // entries 1 to 255 rotate; entry 0 stays
constexpr int level_decomposition = 2;

struct RENDERTARGET {
  uint8_t* pixels;
  size_t pitch;
  int rows;
  PROGRESS* progress;
};

void storecolumn(void* context, int col, const int* colours) {
  auto& target = *static_cast<RENDERTARGET*>(context);
  uint8_t* pixel = target.pixels + col;
  for (int row = 0; row < target.rows; ++row, pixel += target.pitch)
    *pixel = static_cast<uint8_t>(colours[row]);
  if (target.progress != nullptr)
    progressadvance(*target.progress, static_cast<uint64_t>(target.rows));
}

}  // namespace

bool allocateimage(IMAGE& image, int width, int height) {
  image.width = width;
  image.height = height;
  image.pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(width) * static_cast<size_t>(height)]);
  return image.pixels != nullptr;
}

void rotatedpalette(int offset, uint8_t table[256][3]) {
  for (int k = 0; k < 3; ++k) table[0][k] = palette[0][k];
  for (int z = 1; z <= ring_size; ++z) {
    int y = z + offset;
    if (y > ring_size) y -= ring_size;
    for (int k = 0; k < 3; ++k) table[z][k] = palette[y][k];
  }
}

PICTURE optionspicture(const OPTIONS& options, const WINDOW& window) {
  return formulapicture(options.choice, window.xcorner, window.xside, window.ycorner, window.yside,
                        options.width, options.height, options.invflag != 0,
                        options.colorflag == level_decomposition, false);
}

void render_frame(const PICTURE& picture, uint8_t* pixels, size_t pitch, PROGRESS* progress) {
  RENDERTARGET target{pixels, pitch, picture.rows, progress};
  drawpicture(picture, COLUMNSINK{storecolumn, &target});
}

void renderimage(const OPTIONS& options, IMAGE& image, PROGRESS& progress) {
  const PICTURE picture = optionspicture(
      options, WINDOW{options.xcorner, options.xside, options.ycorner, options.yside});
  setrenderthreads(options.threads);
  progressbegin(progress, "render", "px", static_cast<uint64_t>(options.width) * static_cast<uint64_t>(options.height));
  render_frame(picture, image.pixels.get(), static_cast<size_t>(image.width), &progress);
  progressend(progress);
}
