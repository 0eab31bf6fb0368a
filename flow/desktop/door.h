// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's front door on the desktop: the program's own
// options, taken out of the command line before the window's and the
// program's switch see it, and what it gives the program beyond them
// (flow/program.h): the picture of --from, the step limit, and pictures
// kept as PNG files in the current directory. (The page's front door is its address:
// vortalis-web.cpp.)
#pragma once

#include <string>
#include <vector>

#include "engine/formula.h"
#include "flow/doorway.h"
#include "record/result.h"

struct DoorOptions {
  std::string from;            // --from PICTURE.png, or "" for none
  int steps = engine::step_limit;  // --steps N
  std::vector<char*> rest;     // the other arguments, argv[0] first, ended by nullptr
  std::string error;           // one line on what was wrong, or ""
};

// Takes `--from PICTURE.png` and `--steps N` (or `--from=PICTURE.png`,
// `--steps=N`) out of the arguments, wherever they stand; the last one
// given counts.
DoorOptions take_door_options(int argc, char** argv);

// What the door gives the program: the picture recorded in the --from
// file, read now, and the keeping of pictures as vortalis-NNN.png files
// (record/png/picturefile.h). The problem, as one line, when the file
// cannot be read or holds no record.
Result<Doorway> desktop_doorway(const DoorOptions& options);
