// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main loop.
#pragma once

#include "flow/doorway.h"

// The program itself: what `main` runs once a front-end has switched the
// machine on. Ends through pc::exit(0).
int run_program(int argc, char** argv, const Doorway& doorway = {});
