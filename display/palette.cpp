// The palette in the DAC, its cycling, and the colours for text.
//
// The DAC holds 256 entries of 6-bit red, green and blue. The palette is
// loaded in one BIOS block load; cycling rewrites entries 1 to 255 through
// the write index port 3C8h and the data port 3C9h (three writes an entry),
// and the brightest entry is found by reading all 256 back through the read
// index port 3C7h.
#include "display/palette.h"

#include "flow/state.h"
#include "platform/pc.h"

// clang-format off
const uint8_t palette[256][3] = {
    // red/green/blue, eight entries a line
    { 0, 0, 0}, {63,58,12}, {62,56,14}, {62,53,16}, {62,49,17}, {62,45,19}, {62,41,21}, {62,37,23},  // 0-7
    {62,33,24}, {62,29,26}, {62,25,28}, {62,21,30}, {62,17,31}, {62,21,34}, {62,25,37}, {62,29,40},  // 8-15
    {62,33,43}, {63,38,47}, {63,28,44}, {62,18,41}, {53,16,36}, {43,13,30}, {33,10,24}, {29,12,20},  // 16-23
    { 7,24,14}, {17,28, 7}, {18,32, 7}, {20,37, 6}, {22,41, 6}, {24,46, 5}, {26,50, 5}, {28,55, 4},  // 24-31
    {37,55, 5}, {47,55, 7}, {57,55, 9}, {60,57,11}, {63,59,14}, {61,50,10}, {58,41, 5}, {55,32, 0},  // 32-39
    {54,29, 0}, {52,25, 0}, {50,21, 1}, {49,17, 1}, {47,13, 2}, {45, 9, 2}, {43, 5, 3}, {37, 3,28},  // 40-47
    {32, 7,29}, {26,11,30}, {20,15,32}, {20,19,34}, {20,23,36}, {20,27,38}, {20,31,40}, {20,42,42},  // 48-55
    {22,38,42}, {24,34,43}, {26,30,43}, {28,26,44}, {30,22,44}, {33,18,45}, {36,12,46}, {41,24,49},  // 56-63
    {63,61,10}, {45,36,52}, {50,48,55}, {52,53,52}, {33,22,34}, {34,21,31}, {36,19,29}, {37,18,26},  // 64-71
    {38,16,23}, {39,15,21}, {40,13,18}, {42,12,16}, {43,10,13}, {44, 9,10}, {45, 7, 8}, {46, 6, 5},  // 72-79
    {48, 4, 2}, {52, 4, 1}, {55, 3, 1}, {59, 2, 1}, {63, 1, 0}, {63, 6, 0}, {63,12, 0}, {63,17, 0},  // 80-87
    {62,23, 0}, {62,29, 0}, {62,34, 0}, {62,40, 0}, {61,46, 0}, {61,51, 0}, {61,57, 0}, {60,63, 0},  // 88-95
    {54,58, 6}, {47,53,12}, {40,48,18}, {33,42,24}, {26,37,30}, {19,32,36}, {12,26,42}, {14,30,43},  // 96-103
    {16,35,44}, {17,39,46}, {19,44,47}, {21,48,48}, {23,53,49}, {25,58,51}, {24,58,52}, {23,59,54},  // 104-111
    {22,59,55}, {21,60,57}, {20,61,58}, {19,61,60}, {18,62,61}, {17,63,63}, {19,59,63}, {22,55,62},  // 112-119
    {25,51,61}, {28,47,60}, {30,42,59}, {33,38,58}, {36,34,57}, {39,30,56}, {42,25,55}, {42,25,54},  // 120-127
    {43,26,53}, {43,27,51}, {44,27,50}, {45,27,49}, {46,28,48}, {48,29,46}, {49,30,45}, {51,30,43},  // 128-135
    {52,31,42}, {54,32,40}, {55,33,39}, {57,34,37}, {57,35,38}, {58,37,40}, {59,39,42}, {60,41,44},  // 136-143
    {61,43,46}, {58,40,43}, {59,43,33}, {60,47,22}, {61,50,12}, {62,54, 1}, {62,53, 1}, {62,51, 1},  // 144-151
    {62,50, 1}, {62,48, 1}, {62,47, 1}, {62,45, 1}, {62,43, 1}, {62,42, 1}, {62,40, 1}, {62,39, 1},  // 152-159
    {62,37, 1}, {62,35, 1}, {62,34, 1}, {62,32, 1}, {62,31, 1}, {62,29, 1}, {63,27, 0}, {61,25, 0},  // 160-167
    {59,23, 0}, {57,20, 0}, {55,18, 0}, {53,15, 0}, {51,13, 0}, {49,10, 0}, {47, 8, 0}, {45, 5, 0},  // 168-175
    {42,12, 2}, {38,19, 4}, {34,26, 7}, {30,33, 9}, {26,41,12}, {26,42,11}, {26,43,10}, {26,44, 9},  // 176-183
    {26,45, 8}, {27,46, 8}, {27,47, 7}, {27,48, 6}, {27,49, 5}, {27,50, 4}, {27,51, 3}, {28,41, 8},  // 184-191
    {29,31,14}, {31,21,20}, {32,11,26}, {34, 0,32}, {36, 0,33}, {38, 0,35}, {41, 0,36}, {43, 0,37},  // 192-199
    {45, 0,39}, {47, 1,40}, {49, 1,41}, {52, 1,43}, {54, 1,44}, {56, 1,45}, {58, 1,47}, {60, 1,48},  // 200-207
    {63, 2,50}, {61, 3,50}, {59, 4,50}, {57, 6,50}, {55, 7,50}, {53, 8,49}, {51,10,49}, {49,11,49},  // 208-215
    {47,13,49}, {45,14,48}, {43,15,48}, {41,17,48}, {39,18,48}, {37,19,47}, {35,21,47}, {33,22,47},  // 216-223
    {31,24,47}, {29,25,46}, {27,26,46}, {25,28,46}, {23,29,46}, {21,31,45}, {20,30,48}, {20,29,51},  // 224-231
    {19,28,54}, {18,27,58}, {19,26,55}, {21,24,51}, {22,23,48}, {24,21,44}, {25,19,41}, {28,19,38},  // 232-239
    {32,18,35}, {36,17,32}, {40,16,29}, {43,15,25}, {47,15,22}, {51,14,19}, {55,13,16}, {59,12,13},  // 240-247
    {63,11, 9}, {63,18, 9}, {63,25, 9}, {63,33, 9}, {63,40, 9}, {63,48, 9}, {63,55, 9}, {63,63, 8},  // 248-255
};
// clang-format on

namespace {

constexpr int mode_vga = 0x13;
constexpr int dac_entries = 256;
constexpr int ring_size = 255;     // entries 1 to 255 rotate; entry 0 stays black
constexpr int step_ms = 100;

void writeentry(int entry, uint8_t red, uint8_t green, uint8_t blue) {
  pc::outp(pc::dac_write_index_port, static_cast<uint8_t>(entry));
  pc::outp(pc::dac_data_port, red);
  pc::outp(pc::dac_data_port, green);
  pc::outp(pc::dac_data_port, blue);
}

}  // namespace

// All 256 entries: the last colour of the table shows from the start rather
// than only once cycling has begun.
void setpalette(const uint8_t* buffer) { pc::bios_setdacblock(0, dac_entries, buffer); }

void cycle() {
  int x = 0;
  for (;;) {
    if (pc::kbhit()) return;
    for (int z = 1; z < dac_entries; ++z) {
      int y = z + x;
      if (y > ring_size) y -= ring_size;
      writeentry(z, palette[y][0], palette[y][1], palette[y][2]);
    }
    pc::delay(step_ms);
    if (++x == ring_size) x = 0;
  }
}

void getansiforeground() {
  pc::clrscr();
  pc::gotoxy(1, 1);
  pc::printf("Loading...");
  pc::gotoxy(1, 1);
  state.ansiforeground = static_cast<int16_t>((pc::bios_readcharattr(0) >> 8) & 0x0F);
}

// In mode 13h the standard output draws in entry `ansiforeground`, which is
// turned light blue. In the VESA modes: the entry whose red + green + blue is
// greatest, the lowest on a tie; 0 when every entry is black.
int brightcolor() {
  if (state.mode == mode_vga) {
    writeentry(state.ansiforeground, 0, 32, 63);
    return 0;
  }
  pc::outp(pc::dac_read_index_port, 0);
  int best = 0, bestsum = 0;
  for (int entry = 0; entry < dac_entries; ++entry) {
    int sum = pc::inp(pc::dac_data_port);
    sum += pc::inp(pc::dac_data_port);
    sum += pc::inp(pc::dac_data_port);
    if (sum > bestsum) {
      bestsum = sum;
      best = entry;
    }
  }
  return best;
}
