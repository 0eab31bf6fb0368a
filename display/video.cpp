// Placeholder until the video set-up lands.
#include "display/video.h"

#include "flow/state.h"

int initvesa() { return 0; }

void selectmode() {
  setmode(3);
  state.mode = 0x13;
}

void setmode(int mode) {
  pc::bios_setmode(static_cast<uint8_t>(mode));
  if (mode == 3) return;
  state.xres = 320;
  state.yres = 200;
  for (int i = 0; i < state.yres; ++i) state.linetable[i] = i * state.xres;
}
