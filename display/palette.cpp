// SPDX-License-Identifier: GPL-3.0-or-later
// The palette in the DAC, its cycling, and the colours for text.
//
// The DAC holds 256 entries of 6-bit red, green and blue. The palette is
// loaded in one BIOS block load; cycling rewrites entries 1 to 255 through
// the write index port 3C8h and the data port 3C9h (three writes an entry),
// and the brightest entry is found by reading all 256 back through the read
// index port 3C7h.
#include "display/palette.h"

#include "core/state.h"
#include "engine/palette.h"
#include "platform/pc.h"

namespace {

constexpr int step_ms = 100;

void write_entry(int entry, uint8_t red, uint8_t green, uint8_t blue) {
  pc::outp(pc::dac_write_index_port, static_cast<uint8_t>(entry));
  pc::outp(pc::dac_data_port, red);
  pc::outp(pc::dac_data_port, green);
  pc::outp(pc::dac_data_port, blue);
}

}  // namespace

// All 256 entries: the last colour of the table shows from the start rather
// than only once cycling has begun.
void setpalette(const uint8_t* buffer) { pc::bios_setdacblock(0, pc::dac_entries, buffer); }

void cycle(bool (*also_until)()) {
  int x = 0;
  for (;;) {
    if (pc::kbhit() || (also_until != nullptr && also_until())) return;
    for (int z = 1; z < pc::dac_entries; ++z) {
      const uint8_t* shown = engine::palette[engine::cycled_entry(z, x)];
      write_entry(z, shown[0], shown[1], shown[2]);
    }
    pc::delay(step_ms);
    if (++x == engine::cycle_ring_size) x = 0;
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
  if (state.mode == pc::bios_mode_vga) {
    write_entry(state.ansiforeground, 0, 32, 63);
    return 0;
  }
  pc::outp(pc::dac_read_index_port, 0);
  int best = 0, best_sum = 0;
  for (int entry = 0; entry < pc::dac_entries; ++entry) {
    int sum = pc::inp(pc::dac_data_port);
    sum += pc::inp(pc::dac_data_port);
    sum += pc::inp(pc::dac_data_port);
    if (sum > best_sum) {
      best_sum = sum;
      best = entry;
    }
  }
  return best;
}

void readpalette(uint8_t (&table)[pc::dac_entries][3]) {
  pc::outp(pc::dac_read_index_port, 0);
  for (auto& entry : table)
    for (uint8_t& component : entry) component = pc::inp(pc::dac_data_port);
}
