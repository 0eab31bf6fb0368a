// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar. Written with '\r' over itself; erased with spaces, so
// that it needs nothing of the terminal beyond a carriage return.
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);
constexpr int default_columns = 80;
constexpr int widest_bar = 40, narrowest_bar = 10;

// Asked anew at each drawing, so the bar follows a resized window. A failed call or a width of 0
// falls back to 80.
int terminal_columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return default_columns;
}

// Rounds to the nearest second: 75 gives "1:15", 3725 gives "1:02:05".
void format_duration(char* text, size_t room, double seconds) {
  const long whole = static_cast<long>(seconds + 0.5);
  if (whole >= 3600)
    std::snprintf(text, room, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, room, "%ld:%02ld", whole / 60, whole % 60);
}

// 950 px a second reads "950.0 px/s", 12345 reads "12 kpx/s" and 2500000 reads "2.5 Mpx/s".
void format_speed(char* text, size_t room, const char* unit, double per_second) {
  if (per_second >= 1e6)
    std::snprintf(text, room, "%.1f M%s/s", per_second / 1e6, unit);
  else if (per_second >= 1e4)
    std::snprintf(text, room, "%.0f k%s/s", per_second / 1e3, unit);
  else
    std::snprintf(text, room, "%.1f %s/s", per_second, unit);
}

void draw(Progress& progress) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
  char line[512];
  // One column stays free, so that the cursor does not wrap to the next row, where '\r' could no
  // longer return to the bar.
  progress_line(line, terminal_columns() - 1, progress.phase, progress.unit, progress.done,
                progress.total, seconds);
  std::fprintf(stderr, "\r%s", line);
  std::fflush(stderr);
}

}  // namespace

void progress_line(char* line, int columns, const char* phase, const char* unit, uint64_t done,
                   uint64_t total, double seconds) {
  // Keeps the whole line within the caller's 512 bytes.
  if (columns > 500) columns = 500;
  // An empty phase counts as complete, which also avoids dividing by zero.
  const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  char speed[32] = "";
  char left[32] = "--:--";
  if (seconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    format_speed(speed, sizeof speed, unit, rate);
    // The subtraction is unsigned, so `done` must not exceed `total`.
    format_duration(left, sizeof left, static_cast<double>(total - done) / rate);
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, " %3d%%  %s  %s left", static_cast<int>(share * 100), speed,
                left);
  char head[32];
  std::snprintf(head, sizeof head, "%-7s ", phase);

  // The 2 is for the brackets. At 79 columns, a head of 8 and a tail of 26 leave 43, cut to the
  // widest 40.
  int bar = columns - static_cast<int>(std::strlen(head) + std::strlen(tail)) - 2;
  if (bar > widest_bar) bar = widest_bar;
  if (bar < narrowest_bar) {
    // Too narrow for a meter: the text alone, cut to `columns` characters by the size given.
    std::snprintf(line, static_cast<size_t>(columns > 0 ? columns : 1) + 1, "%s%s", head, tail);
    return;
  }
  // Room for the widest bar, two brackets and the terminator.
  char meter[widest_bar + 3];
  const int filled = static_cast<int>(share * bar);
  meter[0] = '[';
  for (int k = 0; k < bar; ++k) meter[1 + k] = k < filled ? '#' : '-';
  meter[bar + 1] = ']';
  meter[bar + 2] = '\0';
  std::snprintf(line, 512, "%s%s%s", head, meter, tail);
}

void progress_setup(Progress& progress, bool quiet) {
  progress.shown = !quiet && isatty(STDERR_FILENO) == 1;
}

void progress_begin(Progress& progress, const char* phase, const char* unit, uint64_t total) {
  progress.phase = phase;
  progress.unit = unit;
  progress.total = total;
  progress.done = 0;
  progress.start = progress.last_drawn = std::chrono::steady_clock::now();
  if (progress.shown) draw(progress);
}

void progress_advance(Progress& progress, uint64_t amount) {
  // Counted even when nothing is shown or the redraw is skipped, so the next drawing has the full
  // sum.
  progress.done += amount;
  if (!progress.shown) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - progress.last_drawn < redraw_interval) return;
  progress.last_drawn = now;
  draw(progress);
}

void progress_end(Progress& progress) {
  if (!progress.shown) return;
  const int columns = terminal_columns() - 1;
  // Pads an empty string to the width that draw uses, then returns to the line's start for
  // whatever is printed next.
  std::fprintf(stderr, "\r%*s\r", columns, "");
  std::fflush(stderr);
}
