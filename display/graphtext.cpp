// SPDX-License-Identifier: GPL-3.0-or-later
// Text drawn over a picture. In the VESA modes the glyphs come from the
// video ROM's 8 x 16 font and are plotted pixel by pixel, opaque, on a grid
// of 8 x 16 cells; in mode 13h the standard output draws them itself.
#include "display/graphtext.h"

#include "core/state.h"
#include "display/framebuffer.h"
#include "platform/pc.h"

const uint8_t masktable[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

namespace {

constexpr int cell_width = 8, cell_height = 16;

}  // namespace

// One pixel row at a time across the whole string, top row first.
void drawtext(const char* string, int x, int y, int fore, int back) {
  if (state.mode == pc::bios_mode_vga) {
    pc::gotoxy(x, y);
    pc::printf("%s", string);
    return;
  }
  int left = (x - 1) * cell_width;
  int top = (y - 1) * cell_height;
  for (int r = 0; r < cell_height; ++r) {
    for (int k = 0; string[k] != '\0'; ++k) {
      uint8_t glyph_row = state.font[static_cast<uint8_t>(string[k]) * cell_height + r];
      for (int b = 0; b < cell_width; ++b)
        plot(left + cell_width * k + b, top + r, (glyph_row & masktable[b]) != 0 ? fore : back);
    }
  }
}
