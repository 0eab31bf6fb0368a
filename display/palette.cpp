// Placeholder until the palette lands.
#include "display/palette.h"

#include "flow/state.h"

const uint8_t palette[256][3] = {};

void setpalette(const uint8_t* buffer) { pc::bios_setdacblock(0, 256, buffer); }
void cycle() {
  while (!pc::kbhit()) pc::delay(100);
}
void getansiforeground() { state.ansiforeground = 7; }
int brightcolor() { return 67; }
