// Placeholder until the banked frame buffer lands.
#include "display/framebuffer.h"

#include "flow/state.h"

void plot(int i, int j, int color) {
  pc::pokeb(static_cast<uint16_t>(state.linetable[j] + i), static_cast<uint8_t>(color));
}
void cls(int color) {
  for (int j = 0; j < state.yres; ++j)
    for (int i = 0; i < state.xres; ++i) plot(i, j, color);
}
int getpixel(int i, int j) { return pc::peekb(static_cast<uint16_t>(state.linetable[j] + i)); }
int getpixelb(int i, int j) { return pc::bios_readpixel(0, i, j); }
