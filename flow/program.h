// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the main loop.
#pragma once

#include <optional>
#include <string_view>

#include "flow/doorway.h"

// The program itself: what `main` runs once a front-end has switched the
// machine on. Ends through pc::exit(0).
int run_program(int argc, char** argv, const Doorway& doorway = {});

// The step limit that `text` gives: digits only, from least_step_limit to
// most_step_limit (engine/formula.h); nullopt for any other text.
std::optional<int> step_limit_of(std::string_view text);
