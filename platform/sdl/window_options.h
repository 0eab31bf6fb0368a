// SPDX-License-Identifier: GPL-3.0-or-later
// What the window is opened with: its title, its scaling and its icon.
#pragma once

#include <cstdint>

#include "platform/output/layout.h"

namespace pc::sdl {

// A square icon, `size` x `size` pixels of 0xAARRGGBB, top row first.
struct WindowIcon {
  int size;
  const uint32_t* argb;
};

struct WindowOptions {
  const char* title = "";
  output::Scaling scaling = output::Scaling::sharp;
  const WindowIcon* icon = nullptr;
};

}  // namespace pc::sdl
