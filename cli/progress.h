// The progress bar on standard error: share done, speed, time left.
//
// Shown only when standard error is a terminal and --quiet was not given;
// otherwise every call does nothing, so scripts and logs see no bar. The
// line is redrawn at most ten times a second and erased when a phase ends.
#pragma once

#include <chrono>
#include <cstdint>

struct PROGRESS {
  bool shown = false;      // drawing at all
  const char* phase = "";  // "render", "encode", ...
  const char* unit = "";   // what `total` counts, for the speed: "px", "frames"
  uint64_t total = 0;
  uint64_t done = 0;
  std::chrono::steady_clock::time_point start{}, lastdrawn{};
};

// Decides once whether the bar is shown.
void progresssetup(PROGRESS& progress, bool quiet);
void progressbegin(PROGRESS& progress, const char* phase, const char* unit, uint64_t total);
void progressadvance(PROGRESS& progress, uint64_t amount);
// Erases the bar.
void progressend(PROGRESS& progress);

// The bar's text for `done` of `total` after `seconds`, `columns` wide at
// most (up to 500), into `line` of 512 bytes: what the terminal shows.
void progressline(char* line, int columns, const char* phase, const char* unit, uint64_t done,
                  uint64_t total, double seconds);
