// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main loop.
#pragma once

#include <optional>
#include <string_view>

#include "engine/formula.h"

// What a front-end sets for the whole run beside the program's own switch:
// the threads that compute the pictures, 0 for one for each processor the
// program may use (state.render_threads), and their step limit
// (state.steps).
struct RunSettings {
  int render_threads = 0;
  int steps = engine::step_limit;
};

// The program itself: what `main` runs once a front-end has switched the
// machine on. Ends through pc::exit(0).
int run_program(int argc, char** argv, const RunSettings& settings = {});

// The step limit that `text` gives: digits only, from least_step_limit to
// most_step_limit (engine/formula.h); nullopt for any other text.
std::optional<int> step_limit_of(std::string_view text);
