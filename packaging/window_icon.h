// SPDX-License-Identifier: GPL-3.0-or-later
// The window's icon: the installed icons' picture, drawn at build time by
// vortalis-icon (icon.cpp), which writes its definition.
#pragma once

#include "platform/sdl/frontend.h"

extern const pc::sdl::WindowIcon window_icon;
