// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main loop.
#pragma once

// The program itself: what `main` runs once a front-end has switched the
// machine on, its pictures computed on `render_threads` threads
// (state.render_threads). Ends through pc::exit(0).
int run_program(int argc, char** argv, int render_threads = 0);
