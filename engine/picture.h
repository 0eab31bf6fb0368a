// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the plane: a grid of start points, one per pixel, each moved
// by one formula's update until it converges or the picture's step limit of
// updates (256 by default) have been made, and a colour rule that turns the
// outcome into the colour value for plot.
//
// A picture is drawn either column by column from the left into a column
// sink (plot, for the screen), which says after each column whether to go
// on, or straight into a buffer of bytes when nothing watches it grow.
// Either way the columns or pieces are computed on worker threads and their
// pixels on vector lanes, and every pixel equals the plain procedure's.
// Several threads may each draw a picture at once: their pictures take the
// workers in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/dispatch.h"
#include "engine/formula.h"
#include "engine/wide_window.h"

namespace engine {

// The colour value of a pixel from its outcome: `step`, the updates made
// before the one that converged (256 when none did, whatever the step
// limit), and the last point.
// It is called from worker threads, so it must depend on its arguments alone.
using ColorRule = int (*)(int step, double x, double y);

// The formulas' colour schemes, by the numbers that the program's colour
// flag holds.
enum class Scheme { standard = 1, level_decomposition = 2 };

// The scheme of a colour flag: 2 is level decomposition, any other value
// the standard scheme.
constexpr Scheme scheme_of(int colorflag) {
  return colorflag == int(Scheme::level_decomposition) ? Scheme::level_decomposition
                                                       : Scheme::standard;
}

struct Picture {
  int choice;              // whose update moves the points: formula number 1 to 24
  double xcorner, deltax;  // column col starts at col × deltax + xcorner
  double ycorner, deltay;  // row row starts at row × deltay + ycorner
  int columns, rows;       // 0 to columns - 1 from the left, 0 to rows - 1 from the top
  bool inversion;          // each start point moved by invert first
  Scheme scheme;           // the formula's colours
  ColorRule own_colors;    // a rule of the picture's own in place of the formula's, or null
  // The number type that the window needs. In doubles the start points are
  // the above; in any other the picture is deep, perturbed from the window's
  // exact values (engine/perturbed_picture.h), and an own colour rule hears
  // the doubles nearest the last point.
  Precision precision = Precision::doubles;
  WideWindow window{};
  // The most updates a pixel makes, least_step_limit to most_step_limit
  // (engine/formula.h); one that converges later than 256 takes its rule's
  // colour of its step.
  int steps = step_limit;
  // How it is computed, which changes no pixel: on `threads` threads (0, the
  // default: one per processor the program may use, but for draw_picture
  // one fewer, the calling thread's commits taking the last; 1: the calling
  // thread alone; n > 1: n worker threads), its pixels on the lanes of
  // `lanes`.
  int threads = 0;
  Lanes lanes = Lanes::best;
};

// Formula `choice`'s picture of the plane window from (xcorner, ycorner),
// xside wide and yside high, over columns x rows pixels, in its own colours,
// in doubles.
Picture formula_picture(int choice, double xcorner, double xside, double ycorner, double yside,
                        int columns, int rows, bool inversion, Scheme scheme);

// Formula `choice`'s picture of a window of any depth, in the number type
// that precision_needed chooses for it. Where that is doubles, the picture
// is the one above of the doubles nearest the window's values, pixel for
// pixel. A caller may set another precision (but doubles) on the picture:
// its window holds what every type needs.
Picture formula_picture(int choice, const WideWindow& window, int columns, int rows, bool inversion,
                        Scheme scheme);

// The colour rule of formula `choice` under `scheme`.
ColorRule formula_color_rule(int choice, Scheme scheme);

// Where the finished columns of a picture go: `column` receives the colour
// values of column `col`, rows 0 to rows - 1 from the top, on the calling
// thread, one column after another from the left, and returns whether the
// picture goes on (false: it stops after this column). An exception that
// it throws leaves draw_picture once the workers have stopped.
struct ColumnSink {
  bool (*column)(void* context, int col, const int* colors, int rows);
  void* context;
};

// What a drawing of a picture found among the pixels it gave out (handed
// to the sink, or written): how many, and how many of them took every step
// without converging, which a larger step limit would draw otherwise.
struct Tally {
  int64_t pixels = 0;
  int64_t unconverged = 0;
  bool operator==(const Tally&) const = default;
};

// Draws the picture into `sink` column by column from the left until the
// sink says stop. Columns are computed ahead on worker threads; the sink
// runs on the calling thread only. The tally counts the columns given to
// the sink, the one that said stop among them.
Tally draw_picture(const Picture& picture, ColumnSink sink);

// The same picture one pixel after another on this thread: the reference
// that every other way of drawing must match pixel for pixel.
Tally draw_picture_plain(const Picture& picture, ColumnSink sink);
// draw_picture_plain for a picture in doubles.
Tally draw_doubles_plain(const Picture& picture, ColumnSink sink);

// Told, on the calling thread and in order from the top, of rows that are
// finished: rows `first` to first + count - 1; returns whether the picture
// goes on (false: no more is computed).
struct RowSink {
  bool (*rows)(void* context, int first, int count);
  void* context;
};

// The picture straight into `pixels` (rows `pitch` bytes apart from the
// top, the low 8 bits of each colour value), cut into pieces that the
// workers take and write whole. No column order: for pictures that nobody
// watches grow. Returns when every row is written; `finished`, when given,
// hears of the rows as they are done, so that a caller can pass them on (to
// a file, say) while the rest are computed, and stop the picture when that
// fails (the rows not yet told are then left unfinished). The tally counts
// every piece written.
Tally draw_picture_into(const Picture& picture, uint8_t* pixels, size_t pitch,
                        RowSink finished = {});



// The threads that compute a picture into memory (draw_picture_into) that
// asks for `threads` (Picture::threads).
int computing_threads(int threads);

}  // namespace engine
