// SPDX-License-Identifier: GPL-3.0-or-later
// The --help text of vortalis-render.
#pragma once

#include <string>

// The options, their values and ranges, the zoom films, examples and the
// exit status.
std::string usage_text();
