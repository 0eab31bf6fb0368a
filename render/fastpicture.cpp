// drawpicture: the columns of a picture computed ahead on every core, the
// rows of a column on vector lanes, committed through plot in column order.
//
// The program's thread only commits. It waits for column 0, plots its rows,
// tests for a key exactly where the plain procedure does, and goes on to
// column 1, while worker threads take the next free column one after
// another and compute its colours into a buffer. A key stops the commits;
// the workers then stop taking columns and what they computed beyond the
// stop is dropped. Neither the pixels nor the key tests can tell this from
// the plain procedure.
//
// A column's start points, with the inversion when it is on, are computed
// one pixel at a time with the C library (a vector acos or sine would round
// differently), then iterated on the lanes, then coloured one pixel at a
// time by the picture's rule.
//
// The workers are started once, on the first picture that wants them, and
// wait between pictures.
//
// The commits go to a sink: plot for the screen, or a caller's own for a
// picture of any size off the screen. The workers keep at most a window of
// columns ahead of the commits, each in its slot of a ring, so the colours
// held are the window's, whatever the picture's size.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/framebuffer.h"
#include "platform/pc.h"
#include "render/kernels.h"
#include "render/lanes.h"
#include "render/picture.h"
#include "render/pixel.h"
#include "render/render.h"

namespace {

using render::padded;

int threadsetting = 0;
LANES lanesetting = LANES::best;

bool cpuhasavx2() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

const KERNELS* kernelsinforce() {
  const bool avx2 = lanesetting != LANES::sse2 && cpuhasavx2() && avx2kernels() != nullptr;
  return avx2 ? avx2kernels() : sse2kernels();
}

// Worker threads for a picture; 0 when the calling thread computes alone.
// By default one per core but one, which is left to the calling thread for
// its commits: a worker on that core as well delays the commits by more
// than its columns gain.
int workersinforce() {
  if (threadsetting == 1) return 0;
  if (threadsetting > 1) return threadsetting;
  const int cores = int(std::thread::hardware_concurrency());
  return cores >= 2 ? cores - 1 : 0;
}

// One worker's room for a column.
struct SCRATCH {
  std::vector<double> startx, starty, lastx, lasty;
  std::vector<int> step;
  // When set, starty holds the y starts of `rowcount` rows for this
  // deltay and ycorner, bit for bit: every column of a picture without the
  // inversion has the same ones.
  bool rowstarts = false;
  int rowcount = 0;
  uint64_t rowdeltay = 0, rowycorner = 0;

  void fit(int rows) {
    const size_t size = size_t(padded(rows));
    if (startx.size() >= size) return;
    // The padding lanes start from 0 and are never read back.
    startx.assign(size, 0.0);
    starty.assign(size, 0.0);
    lastx.assign(size, 0.0);
    lasty.assign(size, 0.0);
    step.assign(size, 0);
    rowstarts = false;
  }
};

// Colours of a column's outcomes, `count` of them.
using COLUMNCOLOURS = void (*)(const PICTURE& picture, const int* step, const double* lastx,
                               const double* lasty, int count, int* colours);

// Any picture's rule, called for each pixel.
void rulecolours(const PICTURE& picture, const int* step, const double* lastx, const double* lasty,
                 int count, int* colours) {
  const COLOURRULE colour = picture.colour;
  for (int row = 0; row < count; ++row) colours[row] = colour(step[row], lastx[row], lasty[row]);
}

// v / level_turn for `count` values, two divisions at a time on SSE2, each
// lane rounded as the scalar division is; both arrays hold `count` rounded
// up to a pair.
void levelquotients(const double* values, int count, double* quotients) {
#if defined(__SSE2__)
  const __m128d turn = _mm_set1_pd(render::level_turn);
  for (int i = 0; i < count; i += 2)
    _mm_storeu_pd(quotients + i, _mm_div_pd(_mm_loadu_pd(values + i), turn));
#else
  for (int i = 0; i < count; ++i) quotients[i] = values[i] / render::level_turn;
#endif
}

// A formula's own rule, the same function inlined into the loop. Under
// level decomposition the boxes' divisions are made for the whole column
// first, on vectors.
template <class F, bool leveldecomposition>
void formulacolours(const PICTURE&, const int* step, const double* lastx, const double* lasty,
                    int count, int* colours) {
  if constexpr (!leveldecomposition) {
    for (int row = 0; row < count; ++row)
      colours[row] = render::formulacolour<F, false>(step[row], lastx[row], lasty[row]);
  } else {
    thread_local std::vector<double> qx, qy;
    qx.resize(size_t(padded(count)));
    qy.resize(size_t(padded(count)));
    levelquotients(lastx, count, qx.data());
    levelquotients(lasty, count, qy.data());
    for (int row = 0; row < count; ++row)
      colours[row] = render::levelcolour<F>(step[row], lastx[row], lasty[row], qx[size_t(row)],
                                            qy[size_t(row)]);
  }
}

template <class... F>
constexpr std::array<std::array<COLUMNCOLOURS, 2>, sizeof...(F)> formulacolourtable(
    render::formulalist<F...>) {
  return {{{&formulacolours<F, false>, &formulacolours<F, true>}...}};
}

constexpr auto formulacolourloops = formulacolourtable(render::catalogueformulas{});

// How a picture's columns are computed.
struct METHOD {
  LANEKERNEL kernel;
  COLUMNCOLOURS colours;
};

METHOD methodof(const PICTURE& picture, const KERNELS& kernels) {
  const size_t formula = size_t(picture.choice - 1);
  METHOD method{kernels[formula], rulecolours};
  for (bool level : {false, true})
    if (picture.colour == formulacolourrule(picture.choice, level))
      method.colours = formulacolourloops[formula][level ? 1 : 0];
  return method;
}

// Colours of column `col` into `colours` (picture.rows of them).
void computecolumn(const PICTURE& picture, const METHOD& method, int col, SCRATCH& scratch,
                   int* colours) {
  const int rows = picture.rows;
  scratch.fit(rows);
  double* startx = scratch.startx.data();
  double* starty = scratch.starty.data();
  const double x = col * picture.deltax + picture.xcorner;
  for (int row = 0; row < rows; ++row) startx[row] = x;
  const double deltay = picture.deltay, ycorner = picture.ycorner;
  const uint64_t deltaybits = std::bit_cast<uint64_t>(deltay);
  const uint64_t ycornerbits = std::bit_cast<uint64_t>(ycorner);
  const bool samerows = scratch.rowstarts && !picture.inversion && scratch.rowcount == rows &&
                        scratch.rowdeltay == deltaybits && scratch.rowycorner == ycornerbits;
  if (!samerows)
    for (int row = 0; row < rows; ++row) starty[row] = row * deltay + ycorner;
  scratch.rowstarts = !picture.inversion;
  scratch.rowcount = rows;
  scratch.rowdeltay = deltaybits;
  scratch.rowycorner = ycornerbits;
  if (picture.inversion)
    for (int row = 0; row < rows; ++row) invert(startx[row], starty[row]);
  int* step = scratch.step.data();
  double* lastx = scratch.lastx.data();
  double* lasty = scratch.lasty.data();
  method.kernel(startx, starty, rows, step, lastx, lasty);
  method.colours(picture, step, lastx, lasty, rows, colours);
}

// plot as a sink; its context is the picture.
void plotcolumn(void* context, int col, const int* colours) {
  const PICTURE& picture = *static_cast<const PICTURE*>(context);
  for (int row = 0; row < picture.rows; ++row) plot(col, row, colours[row]);
}

// The iteration of every formula one pixel at a time, as kernels: for a
// sink where the build has no lanes.
template <class F>
void pixelkernel(const double* startx, const double* starty, int count, int* step, double* lastx,
                 double* lasty) {
  for (int i = 0; i < count; ++i) {
    const render::PIXEL pixel = render::iterate<F>(startx[i], starty[i]);
    step[i] = pixel.step;
    lastx[i] = pixel.x;
    lasty[i] = pixel.y;
  }
}

template <class... F>
constexpr KERNELS pixelkerneltable(render::formulalist<F...>) {
  return {&pixelkernel<F>...};
}

constexpr KERNELS pixelkernels = pixelkerneltable(render::catalogueformulas{});

// Columns the workers may compute ahead of the commits: all the columns of
// any screen (their colours fit in the budget), so that the workers never
// wait for the commits there; for larger pictures enough that a slow column
// does not leave them idle, and no more.
constexpr size_t window_budget_bytes = 8 << 20;
constexpr int least_window_columns = 256;
constexpr int window_columns_per_worker = 16;

int windowcolumns(const PICTURE& picture, int workers) {
  const size_t columnbytes = size_t(picture.rows) * sizeof(int);
  const int inbudget = int(std::min<size_t>(window_budget_bytes / columnbytes, size_t(picture.columns)));
  return std::min(picture.columns,
                  std::max({inbudget, least_window_columns, window_columns_per_worker * workers}));
}

// ---- The workers ------------------------------------------------------------------

class WORKERS {
 public:
  ~WORKERS() {
    {
      std::lock_guard guard(lock_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Workers 0 to count - 1 started, or as many as the system would give;
  // returns how many there are.
  int provide(int count) {
    std::lock_guard guard(lock_);
    while (int(threads_.size()) < count) {
      const int id = int(threads_.size());
      try {
        threads_.emplace_back([this, id] { work(id); });
      } catch (const std::system_error&) {
        break;  // no more threads: the picture makes do with those there are
      }
    }
    return std::min(count, int(threads_.size()));
  }

  // Draws `picture` into `sink` with `count` workers computing,
  // count <= provide(count).
  void draw(const PICTURE& picture, const METHOD& method, int count, COLUMNSINK sink) {
    start(picture, method, count);
    // Ends the job however the commits end, a power-off of the machine
    // unwinding through plot or the key test included.
    struct FINISH {
      WORKERS& workers;
      ~FINISH() { workers.finish(); }
    } finish{*this};

    for (int col = 0; col < picture.columns; ++col) {
      const size_t slot = size_t(col % window_);
      std::atomic<uint32_t>& ready = ready_[slot];
      const uint32_t computed = token(col);
      for (uint32_t seen; (seen = ready.load(std::memory_order_acquire)) != computed;)
        ready.wait(seen, std::memory_order_acquire);
      sink.column(sink.context, col, &colours_[slot * size_t(picture.rows)]);
      // The slot is free for the column one window on.
      committed_.store(col + 1, std::memory_order_release);
      committed_.notify_all();
      if (picture.stoponkey && pc::kbhit()) break;
    }
  }

 private:
  void start(const PICTURE& picture, const METHOD& method, int count) {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [&] { return inside_ == 0; });
    picture_ = picture;
    method_ = method;
    window_ = windowcolumns(picture, count);
    const size_t slots = size_t(window_);
    colours_.resize(slots * size_t(picture.rows));
    if (readycount_ < slots) {
      ready_ = std::make_unique<std::atomic<uint32_t>[]>(slots);
      readycount_ = slots;
    }
    for (size_t c = 0; c < slots; ++c) ready_[c].store(0, std::memory_order_relaxed);  // empty
    ++serial_;
    if (serial_ == 0) ++serial_;
    next_.store(0, std::memory_order_relaxed);
    committed_.store(0, std::memory_order_relaxed);
    stop_.store(false, std::memory_order_relaxed);
    wanted_ = count;
    guard.unlock();
    wake_.notify_all();
  }

  void finish() {
    stop_.store(true, std::memory_order_relaxed);
    // Wakes the workers that wait for room in the window.
    committed_.store(std::numeric_limits<int>::max() / 2, std::memory_order_release);
    committed_.notify_all();
    std::unique_lock guard(lock_);
    idle_.wait(guard, [&] { return inside_ == 0; });
  }

  void work(int id) {
    SCRATCH scratch;
    uint32_t done = 0;  // the last job this worker joined
    for (;;) {
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [&] { return quit_ || (serial_ != done && id < wanted_); });
        if (quit_) return;
        done = serial_;
        ++inside_;
      }
      const int rows = picture_.rows;
      while (!stop_.load(std::memory_order_relaxed)) {
        const int col = next_.fetch_add(1, std::memory_order_relaxed);
        if (col >= picture_.columns) break;
        // Room: the column a window back has been committed.
        for (int committed; col >= (committed = committed_.load(std::memory_order_acquire)) + window_;)
          committed_.wait(committed, std::memory_order_acquire);
        if (stop_.load(std::memory_order_relaxed)) break;
        const size_t slot = size_t(col % window_);
        computecolumn(picture_, method_, col, scratch, &colours_[slot * size_t(rows)]);
        ready_[slot].store(token(col), std::memory_order_release);
        ready_[slot].notify_one();
      }
      {
        std::lock_guard guard(lock_);
        if (--inside_ == 0) idle_.notify_all();
      }
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;  // a job has started, or the end
  std::condition_variable idle_;  // the last worker has left a job
  std::vector<std::thread> threads_;
  bool quit_ = false;
  int inside_ = 0;   // workers inside the current job
  int wanted_ = 0;   // workers 0 to wanted_ - 1 take part in it
  uint32_t serial_ = 0;

  // A slot's mark once column `col` is in it; 0 for an empty slot.
  static uint32_t token(int col) { return uint32_t(col) + 1; }

  // The job. Written only under the lock while no worker is inside it.
  PICTURE picture_{};
  METHOD method_{};
  int window_ = 1;            // slots: column col goes in slot col % window_
  std::vector<int> colours_;  // slot after slot, picture.rows each
  std::unique_ptr<std::atomic<uint32_t>[]> ready_;  // per slot: the token of the column in it
  size_t readycount_ = 0;
  std::atomic<int> next_{0};       // the next column to take
  std::atomic<int> committed_{0};  // columns handed to the sink
  std::atomic<bool> stop_{false};
};

WORKERS& workers() {
  static WORKERS pool;
  return pool;
}

// One thread: compute a column, commit it, test for the key.
void drawalone(const PICTURE& picture, const METHOD& method, COLUMNSINK sink) {
  static SCRATCH scratch;
  static std::vector<int> colours;
  colours.resize(size_t(picture.rows));
  for (int col = 0; col < picture.columns; ++col) {
    computecolumn(picture, method, col, scratch, colours.data());
    sink.column(sink.context, col, colours.data());
    if (picture.stoponkey && pc::kbhit()) break;
  }
}

void drawwith(const PICTURE& picture, const KERNELS& kernels, COLUMNSINK sink) {
  const METHOD method = methodof(picture, kernels);
  int count = workersinforce();
  if (count > 0 && picture.columns > 1 && picture.rows > 0) count = workers().provide(count);
  if (count == 0 || picture.columns <= 1 || picture.rows <= 0)
    drawalone(picture, method, sink);
  else
    workers().draw(picture, method, count, sink);
}

}  // namespace

void setrenderthreads(int count) { threadsetting = count > 0 ? count : 0; }
void setrenderlanes(LANES lanes) { lanesetting = lanes; }
int renderthreads() {
  const int workers = workersinforce();
  return workers > 0 ? workers : 1;
}

void drawpicture(const PICTURE& picture) {
  const KERNELS* kernels = kernelsinforce();
  if (kernels == nullptr) {
    drawpictureplain(picture);
    return;
  }
  drawwith(picture, *kernels, COLUMNSINK{plotcolumn, const_cast<PICTURE*>(&picture)});
}

void drawpicture(const PICTURE& picture, COLUMNSINK sink) {
  const KERNELS* kernels = kernelsinforce();
  drawwith(picture, kernels != nullptr ? *kernels : pixelkernels, sink);
}
