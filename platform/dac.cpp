// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA DAC: 256 colour registers of 6-bit red, green and blue.
//
// Port 3C8h sets the entry that writes to the data port 3C9h go to, 3C7h the
// entry that reads come from. Each entry takes three data accesses, red,
// green, blue; after the third the index moves to the next entry. Setting
// an index starts again at red.
#include "platform/machine.h"
#include "platform/private/core.h"

namespace pc {

// CGA's 16 colours, which the text screen shows and a mode set loads.
const uint8_t text_palette_rgb[16][3] = {
    // red  green blue
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
};

namespace {
constexpr uint8_t six_bits = 0x3F;
constexpr int components = 3;

uint8_t& component(Rgb6& entry, int which) {
  return which == 0 ? entry.red : which == 1 ? entry.green : entry.blue;
}
}  // namespace

namespace core {
void load_default_dac(Machine& machine) {
  for (int i = 0; i < 256; ++i) {
    Rgb6& entry = machine.dac[i];
    if (i < 16) {
      entry.red = text_palette_rgb[i][0] >> 2;
      entry.green = text_palette_rgb[i][1] >> 2;
      entry.blue = text_palette_rgb[i][2] >> 2;
    } else {
      entry = Rgb6{};
    }
  }
}
}  // namespace core

void bios_setdacblock(uint16_t first, uint16_t count, const uint8_t* table) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  for (uint32_t i = 0; i < count && first + i < 256; ++i) {
    Rgb6& entry = m.dac[first + i];
    entry.red = table[3 * i] & six_bits;
    entry.green = table[3 * i + 1] & six_bits;
    entry.blue = table[3 * i + 2] & six_bits;
  }
}

void outp(uint16_t port, uint8_t value) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  switch (port) {
    case dac_read_index_port:
      m.dac_read_index = value;
      m.dac_read_component = 0;
      break;
    case dac_write_index_port:
      m.dac_write_index = value;
      m.dac_write_component = 0;
      break;
    case dac_data_port:
      component(m.dac[m.dac_write_index], m.dac_write_component) = value & six_bits;
      if (++m.dac_write_component == components) {
        m.dac_write_component = 0;
        ++m.dac_write_index;
      }
      break;
    default:
      break;
  }
}

uint8_t inp(uint16_t port) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  switch (port) {
    case dac_write_index_port:
      return m.dac_write_index;
    case dac_data_port: {
      uint8_t value = component(m.dac[m.dac_read_index], m.dac_read_component);
      if (++m.dac_read_component == components) {
        m.dac_read_component = 0;
        ++m.dac_read_index;
      }
      return value;
    }
    default:
      return 0xFF;  // nothing answers
  }
}

}  // namespace pc
