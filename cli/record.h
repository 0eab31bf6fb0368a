// SPDX-License-Identifier: GPL-3.0-or-later
// What a picture records of itself, in a PNG's description and a GIF's
// comment: the program's version, the formula, scheme, inversion, window and
// rotation, and the command that remakes it, one "name: value" line each.
// --from reads a PNG's record back.
#pragma once

#include <string>

#include "cli/options.h"
#include "cli/result.h"
#include "engine/picture.h"
#include "engine/wide.h"

// The picture that a PNG file records of itself, as describe_picture wrote
// it, at the file's size.
struct Recorded {
  int choice = 0;
  engine::Scheme scheme = engine::Scheme::standard;
  bool invflag = false;
  engine::QuadDouble window[4] = {};
  int rotate = 0;
  int width = 0, height = 0;
};

// The picture recorded in the PNG file at `path`; the problem names the
// file and what is wrong with its record.
Result<Recorded> read_recorded(const std::string& path);

// The four values of `window`, space apart, with every digit its picture at
// columns x rows needs: as number_text (cli/numbers.h) gives the doubles that
// draw it where they suffice, else as decimal_text (engine/decimal.h) gives
// its values.
std::string window_text(const engine::WideWindow& window, int columns, int rows);

// The options that make the same picture again, as a command line.
std::string remake_command(const Options& options);

// The record of the picture of `options`.
std::string describe_picture(const Options& options);
