// SPDX-License-Identifier: GPL-3.0-or-later
// The fractal type menu.
#pragma once

#include <cstdint>

// Returns the formula number 1 to 24; sets colorflag and invflag.
int8_t whichnewton();
