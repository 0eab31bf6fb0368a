// SPDX-License-Identifier: GPL-3.0-or-later
// Video modes: VESA detection with its bank geometry, and mode switching.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// The VESA modes the program draws in; every number from 100h on is a VESA
// mode.
inline constexpr int first_vesa_mode = 0x100;
inline constexpr int vesa_mode_640x480 = 0x101;
inline constexpr int vesa_mode_800x600 = 0x103;
inline constexpr int vesa_mode_1024x768 = 0x105;
inline constexpr int vesa_mode_1280x1024 = 0x107;

struct Resolution {
  int mode;
  int16_t xres, yres;
};

// Every graphics mode the program draws in, smallest first.
// clang-format off
inline constexpr Resolution resolutions[] = {
  // mode                xres  yres
  {pc::bios_mode_vga,     320,  200},
  {vesa_mode_640x480,     640,  480},
  {vesa_mode_800x600,     800,  600},
  {vesa_mode_1024x768,   1024,  768},
  {vesa_mode_1280x1024,  1280, 1024},
};
// clang-format on

// Detects the VESA BIOS and sets up the bank geometry; 1 when one answered.
int initvesa();
// Switches to text mode 3, mode 13h or a VESA mode.
void setmode(int mode);
// Whether the VESA BIOS listed `mode` (state.modetable holds it).
bool mode_listed(uint16_t mode);
