// The palette in the DAC, its cycling, and the colours for text.
#pragma once

#include <cstdint>

void setpalette(const uint8_t* buffer);
void cycle();
void getansiforeground();
int brightcolor();
