// Pictures drawn column by column through plot: the renderers' and the
// intro's.
//
// A picture is a grid of start points, one per pixel, each moved by one
// formula's update until it converges or 256 updates have been made, and a
// colour rule that turns the outcome into the colour value for plot.
#pragma once

// The colour value of a pixel from its outcome: `step`, the updates made
// before the one that converged (256 when none did), and the last point.
// drawpicture calls it from its worker threads, so it must depend on its
// arguments alone.
using COLOURRULE = int (*)(int step, double x, double y);

struct PICTURE {
  int choice;              // whose update moves the points: formula number 1 to 24
  double xcorner, deltax;  // column col starts at col × deltax + xcorner
  double ycorner, deltay;  // row row starts at row × deltay + ycorner
  int columns, rows;       // 0 to columns - 1 from the left, 0 to rows - 1 from the top
  bool inversion;          // each start point moved by invert first
  COLOURRULE colour;
  bool stoponkey;          // after each column: stop when a key is waiting
};

// Draws the picture through plot, column by column from the left, testing
// for a key after each column when `stoponkey` is set; a key that stops it
// stays queued, and the columns not drawn keep what the screen held. Plays
// no tune. Columns are computed ahead on worker threads and their rows on
// vector lanes; plot and the key test run on the calling thread only.
void drawpicture(const PICTURE& picture);

// Where the finished columns of a picture go: `column` receives the colour
// values of column `col`, rows 0 to rows - 1 from the top, on the calling
// thread, one column after another from the left. plot is one such sink.
struct COLUMNSINK {
  void (*column)(void* context, int col, const int* colours);
  void* context;
};

// The same picture, computed the same way, into `sink` instead of plot: for
// a picture of any size, off the screen. The colours of at most a few
// hundred columns are held at a time.
void drawpicture(const PICTURE& picture, COLUMNSINK sink);

// The same picture one pixel after another on this thread: the reference
// that drawpicture must match pixel for pixel.
void drawpictureplain(const PICTURE& picture);

// ---- How drawpicture computes ---------------------------------------------------
// Neither setting changes a pixel; they are there for measuring and testing.

// Threads that compute columns. 0, the default: worker threads, one per
// core but one, while the calling thread commits; 1: the calling thread
// alone computes and commits; n > 1: n workers.
void setrenderthreads(int count);
// The threads that compute under the setting in force.
int renderthreads();

// The vector unit for the lanes: the widest the CPU has (AVX2, or else
// SSE2), or SSE2 even where AVX2 is there.
enum class LANES { best, sse2 };
void setrenderlanes(LANES lanes);

// The render procedure of formula `choice` for a plane window over the whole
// screen (state.xres by state.yres), with state.invflag and state.colorflag,
// ending with the tune: what each of the 24 renderers does.
void drawformula(int choice, double xcorner, double xside, double ycorner, double yside);

// The colour rule of formula `choice`, under level decomposition or not.
COLOURRULE formulacolourrule(int choice, bool leveldecomposition);

// Formula `choice`'s picture of the plane window from (xcorner, ycorner),
// xside wide and yside high, over columns x rows pixels, in its own colours.
PICTURE formulapicture(int choice, double xcorner, double xside, double ycorner, double yside,
                       int columns, int rows, bool inversion, bool leveldecomposition,
                       bool stoponkey);
