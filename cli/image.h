// The picture as vortalis-render holds it: one byte a pixel at any size, the
// colour table it is shown with, and the render into it.
#pragma once

#include <cstdint>
#include <memory>

#include "cli/options.h"
#include "cli/progress.h"
#include "core/catalogue.h"
#include "render/picture.h"

struct Image {
  int width = 0, height = 0;
  std::unique_ptr<uint8_t[]> pixels;  // row after row from the top, `width` bytes each
};

// Takes width × height bytes; false when the memory cannot be had.
bool allocate_image(Image& image, int width, int height);

// The DAC's 256 entries (6-bit red, green, blue) as colour cycling leaves
// them at rotation offset `offset` (0 to 254): entry 0 black as loaded,
// entry z of 1 to 255 showing palette[z + offset], less 255 past 255. At
// offset 0 this is the palette as loaded, all 256 entries.
void rotated_palette(int offset, uint8_t table[256][3]);

// The picture of `options` into `image` (allocated at options' size): the
// same pixels as the program's own renderer draws on the screen.
void render_image(const Options& options, Image& image, Progress& progress);

// The picture of the formula, scheme and inversion of `options`, at its
// size, for the plane window `window`.
Picture options_picture(const Options& options, const Window& window);

// Every picture of vortalis-render is drawn here: `picture` into `pixels`,
// row after row from the top, `pitch` bytes apart, one byte a pixel (the low
// 8 bits of the colour value, as plot keeps them). Each finished row
// advances `progress` by its pixels, when there is one.
void render_frame(const Picture& picture, uint8_t* pixels, size_t pitch, Progress* progress);
