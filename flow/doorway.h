// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's front door, its main, gives it beyond the command
// line: on the desktop (flow/desktop/door.h), or in the page
// (vortalis-web.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/formula.h"
#include "record/record.h"
#include "record/result.h"

struct Doorway {
  // The threads that compute its pictures (state.render_threads), and
  // their step limit (state.steps).
  int render_threads = 0;
  int steps = engine::step_limit;
  // The picture to start at, once the screen mode is chosen, in place of
  // the type menu and the parameter entry: its formula, scheme, inversion
  // and window (vortalis --from, or the page's address).
  std::optional<Recorded> start;
  // Keeps the picture on the screen where it can be come back to (a PNG
  // file with its record): what to tell the user of it (the file's name),
  // or the problem. Empty where nothing keeps pictures.
  std::function<Result<std::string>(const PictureToKeep&)> keep;
  // Hears of each picture that the screen comes to, as its record would
  // tell it (the page puts it in its address). Empty where nothing hears.
  std::function<void(const Recorded&)> placed;
};
