// SPDX-License-Identifier: GPL-3.0-or-later
// draw_picture and draw_picture_into: a picture's lines computed on the
// worker pool, its pixels on the lanes.
//
// Shown pictures (draw_picture) go to their sink column by column from the
// left, as the plain procedure draws them, until the sink says stop. The
// calling thread only commits: it waits for column 0, hands it to the sink
// and goes on to column 1, while the workers take the next free column one
// after another and compute its colours into a place of a ring
// (engine/ring.h) a window of columns wide. When the sink says stop, the
// commits end and the ring stops: the workers stop taking columns, and what
// they computed beyond the stop is dropped.
// Neither the pixels nor the sink can tell this from the plain procedure.
//
// Pictures that nobody watches grow (draw_picture_into) need no order: they
// are cut into pieces, a span of a row each, that the workers take from a
// counter and write straight into the image, with no thread in between.
// The calling thread only hears which rows are done, in order from the top.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/dispatch.h"
#include "engine/linework.h"
#include "engine/picture.h"
#include "engine/processors.h"
#include "engine/ring.h"
#include "engine/worker_pool.h"

namespace engine {
namespace {

// Worker threads for a picture of either kind that asks for `threads`
// (Picture::threads): 0 when the calling thread computes alone. By default
// draw_picture leaves one processor to the calling thread's commits: a
// worker on that processor as well delays the commits by more than its
// columns gain.
int workers_for(int threads, bool committing) {
  if (threads == 1) return 0;
  if (threads > 1) return threads;
  const int processors = usable_processors();
  const int workers = committing ? processors - 1 : processors;
  return workers >= 2 || (committing && workers == 1) ? workers : 0;
}

// What every worker writes (a counter of work taken, a lock) starts a cache
// line of its own, so that writing it does not take from the other workers
// the lines they only read.
constexpr size_t cache_line_bytes = 64;

// ---- Shown pictures: columns in order ---------------------------------------------------

// Columns the workers may compute ahead of the commits: all the columns of
// any screen (their colours fit in the budget), so that the workers never
// wait for the commits there; for larger pictures enough that a slow column
// does not leave them idle, and no more.
constexpr size_t window_budget_bytes = 8 << 20;
constexpr int least_window_columns = 256;
constexpr int window_columns_per_worker = 16;

int window_columns(const Picture& picture, int workers) {
  const size_t column_bytes = size_t(picture.rows) * sizeof(int);
  const int in_budget =
      int(std::min<size_t>(window_budget_bytes / column_bytes, size_t(picture.columns)));
  return std::min(picture.columns,
                  std::max({in_budget, least_window_columns, window_columns_per_worker * workers}));
}

// The columns of one shown picture between its workers and its committer:
// column col in place col % window of a ring of columns.
class ColumnRing {
 public:
  ColumnRing(const Picture& picture, int workers)
      : picture_(picture),
        ring_(window_columns(picture, workers)),
        colors_(size_t(ring_.places()) * size_t(picture.rows)) {}

  // A worker's part: the next column not taken, once there is room for it,
  // until every column is taken or the ring stops. The worker reads the
  // picture from a copy of its own.
  void compute(const KernelSet& kernels) {
    thread_local LineScratch scratch;
    const Picture picture = picture_;
    for (;;) {
      const int col = next_.fetch_add(1);
      if (col >= picture.columns || !ring_.claim(col)) return;
      compute_column(picture, kernels, col, scratch, slot(col));
      ring_.publish(col);
    }
  }

  // The committer's part: the columns in order into the sink until it says
  // stop. Stops the ring however it ends, an exception unwinding through the
  // sink included, and so ends the workers' part.
  void commit(ColumnSink sink) {
    struct Stop {
      Ring& ring;
      ~Stop() { ring.stop(); }
    } stop{ring_};
    for (int col = 0; col < picture_.columns; ++col) {
      ring_.take(col);  // only the committer stops the ring
      const bool go_on = sink.column(sink.context, col, slot(col), picture_.rows);
      ring_.release(col);
      if (!go_on) break;
    }
  }

 private:
  int* slot(int col) { return &colors_[size_t(ring_.place(col)) * size_t(picture_.rows)]; }

  const Picture picture_;
  alignas(cache_line_bytes) Ring ring_;
  std::vector<int> colors_;                             // place after place, picture.rows each
  alignas(cache_line_bytes) std::atomic<int> next_{0};  // the next column to take
};

// One thread: compute a column, commit it, hear whether to go on.
void draw_alone(const Picture& picture, const KernelSet& kernels, ColumnSink sink) {
  thread_local LineScratch scratch;
  thread_local std::vector<int> colors;
  colors.resize(size_t(picture.rows));
  for (int col = 0; col < picture.columns; ++col) {
    compute_column(picture, kernels, col, scratch, colors.data());
    if (!sink.column(sink.context, col, colors.data(), picture.rows)) break;
  }
}

// ---- Pictures into memory: pieces in any order --------------------------------------------

// A piece is a span of a row: long enough that taking it costs nothing next
// to computing it and that pieces next to each other, which other workers
// may be writing, share no more than the cache line at each end; short
// enough that a picture of few rows still gives every worker several.
constexpr int piece_columns = 2048;

class PieceBoard {
 public:
  PieceBoard(const Picture& picture, uint8_t* pixels, size_t pitch)
      : picture_(picture),
        pixels_(pixels),
        pitch_(pitch),
        spans_((picture.columns + piece_columns - 1) / piece_columns),
        pieces_(picture.rows * spans_),
        done_(size_t(pieces_), 0) {}

  int pieces() const { return pieces_; }

  // A worker's part, and the calling thread's when it computes alone. The
  // worker reads the picture from a copy of its own.
  void compute(const KernelSet& kernels) {
    thread_local LineScratch scratch;
    thread_local std::vector<int> colors;
    colors.resize(piece_columns);
    const Picture picture = picture_;
    for (;;) {
      int piece;
      {
        std::lock_guard guard(lock_);
        if (next_ >= pieces_) return;
        piece = next_++;
      }
      const int row = piece / spans_;
      const int first = piece % spans_ * piece_columns;
      const int count = std::min(piece_columns, picture.columns - first);
      compute_row(picture, kernels, row, first, count, scratch, colors.data());
      uint8_t* out = pixels_ + size_t(row) * pitch_ + size_t(first);
      for (int i = 0; i < count; ++i) out[i] = uint8_t(colors[size_t(i)]);
      bool more_rows;
      {
        std::lock_guard guard(lock_);
        done_[size_t(piece)] = 1;
        const int rows_before = finished_rows();
        while (finished_ < pieces_ && done_[size_t(finished_)] != 0) ++finished_;
        more_rows = finished_rows() != rows_before;
      }
      if (more_rows) progress_.notify_one();
    }
  }

  // The calling thread's part: the finished rows, in order, into `sink`,
  // until the sink says stop; the workers then take no more pieces.
  void report(RowSink sink) {
    int told = 0;
    while (told < picture_.rows) {
      int rows;
      {
        std::unique_lock guard(lock_);
        progress_.wait(guard, [&] { return finished_rows() > told; });
        rows = finished_rows();
      }
      if (!sink.rows(sink.context, told, rows - told)) {
        std::lock_guard guard(lock_);
        next_ = pieces_;
        return;
      }
      told = rows;
    }
  }

 private:
  int finished_rows() const { return finished_ == pieces_ ? picture_.rows : finished_ / spans_; }

  const Picture picture_;
  uint8_t* const pixels_;
  const size_t pitch_;
  const int spans_;   // pieces in a row
  const int pieces_;  // row after row, from the left
  alignas(cache_line_bytes) std::mutex lock_;
  std::condition_variable progress_;  // more rows are finished
  int next_ = 0;                      // the next piece to take
  int finished_ = 0;                  // pieces done from the first without a gap
  std::vector<uint8_t> done_;         // each piece: 1 once written
};

}  // namespace

int computing_threads(int threads) { return std::max(1, workers_for(threads, false)); }

void draw_picture(const Picture& picture, ColumnSink sink) {
  const KernelSet& kernels = kernels_for(picture.lanes);
  int workers = picture.columns > 1 && picture.rows > 0 ? workers_for(picture.threads, true) : 0;
  if (workers == 0) {
    draw_alone(picture, kernels, sink);
    return;
  }
  ColumnRing ring(picture, workers);
  workers = render_workers().start(workers, [&](int) { ring.compute(kernels); });
  if (workers == 0) {
    draw_alone(picture, kernels, sink);
    return;
  }
  struct Finish {
    ~Finish() { render_workers().finish(); }
  } finish;
  ring.commit(sink);
}

void draw_picture_into(const Picture& picture, uint8_t* pixels, size_t pitch, RowSink finished) {
  if (picture.columns <= 0 || picture.rows <= 0) return;
  const KernelSet& kernels = kernels_for(picture.lanes);
  PieceBoard board(picture, pixels, pitch);
  const int wanted = workers_for(picture.threads, false);
  const int workers =
      wanted > 0 ? render_workers().start(wanted, [&](int) { board.compute(kernels); }) : 0;
  if (workers == 0) board.compute(kernels);
  if (finished.rows != nullptr) board.report(finished);
  if (workers > 0) render_workers().finish();
}

}  // namespace engine
