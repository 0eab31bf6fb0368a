// Placeholder until graphics text lands.
#include "display/graphtext.h"

#include "flow/state.h"

const uint8_t masktable[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

void drawtext(const char*, int, int, int, int) {}
