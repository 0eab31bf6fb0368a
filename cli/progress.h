// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar on standard error: share done, speed, time left.
//
// Shown only when standard error is a terminal and --quiet was not given;
// otherwise every call does nothing, so scripts and logs see no bar. The
// line is redrawn at most ten times a second and erased when a phase ends.
#pragma once

#include <chrono>
#include <cstdint>

struct Progress {
  bool shown = false;      // drawing at all
  const char* phase = "";  // "render", "encode", ...
  const char* unit = "";   // what `total` counts, for the speed: "px", "frames"
  uint64_t total = 0;
  uint64_t done = 0;
  std::chrono::steady_clock::time_point start{}, last_drawn{};
};

// Decides once whether the bar is shown.
void progress_setup(Progress& progress, bool quiet);
void progress_begin(Progress& progress, const char* phase, const char* unit, uint64_t total);
void progress_advance(Progress& progress, uint64_t amount);
// Erases the bar.
void progress_end(Progress& progress);

// The bar's text for `done` of `total` after `seconds`, `columns` wide at
// most (up to 500), into `line` of 512 bytes: what the terminal shows.
void progress_line(char* line, int columns, const char* phase, const char* unit, uint64_t done,
                   uint64_t total, double seconds);
