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
//
// Deep pictures (engine/perturbed_picture.h) go both ways too, their work a
// strip of whole tiles: a shown one a tile wide and the picture high, its
// columns handed to the sink one by one; one into memory a band of tiles.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <vector>

#include "engine/dispatch.h"
#include "engine/linework.h"
#include "engine/perturbed_picture.h"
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

// The columns of one shown picture between its workers and its committer,
// in groups of Lines::group columns that a worker computes whole: group g
// in place g % window of a ring of groups.
template <class Lines>
class ColumnRing {
 public:
  ColumnRing(const Lines& lines, int workers)
      : lines_(lines),
        rows_(lines.picture().rows),
        groups_((lines.picture().columns + Lines::group - 1) / Lines::group),
        ring_(std::max(1, window_columns(lines.picture(), workers) / Lines::group)),
        colors_(size_t(ring_.places()) * size_t(Lines::group) * size_t(rows_)),
        unconverged_(size_t(ring_.places()) * size_t(Lines::group)) {}

  // A worker's part: the next group not taken, once there is room for it,
  // until every group is taken or the ring stops.
  void compute(const KernelSet& kernels) {
    for (;;) {
      const int group = next_.fetch_add(1);
      if (group >= groups_ || !ring_.claim(group)) return;
      lines_.compute(kernels, group * Lines::group, columns_of(group), slot(group),
                     unconverged_of(group));
      ring_.publish(group);
    }
  }

  // The committer's part: the columns in order into the sink until it says
  // stop. Stops the ring however it ends, an exception unwinding through the
  // sink included, and so ends the workers' part.
  Tally commit(ColumnSink sink) {
    struct Stop {
      Ring& ring;
      ~Stop() { ring.stop(); }
    } stop{ring_};
    Tally tally;
    for (int group = 0; group < groups_; ++group) {
      ring_.take(group);  // only the committer stops the ring
      bool go_on = true;
      for (int k = 0; k < columns_of(group) && go_on; ++k) {
        tally.pixels += rows_;
        tally.unconverged += unconverged_of(group)[k];
        go_on = sink.column(sink.context, group * Lines::group + k,
                            slot(group) + size_t(k) * size_t(rows_), rows_);
      }
      ring_.release(group);
      if (!go_on) break;
    }
    return tally;
  }

 private:
  int columns_of(int group) const {
    return std::min(Lines::group, lines_.picture().columns - group * Lines::group);
  }
  int* slot(int group) {
    return &colors_[size_t(ring_.place(group)) * size_t(Lines::group) * size_t(rows_)];
  }
  int* unconverged_of(int group) {
    return &unconverged_[size_t(ring_.place(group)) * size_t(Lines::group)];
  }

  const Lines& lines_;
  const int rows_, groups_;
  alignas(cache_line_bytes) Ring ring_;
  std::vector<int> colors_;       // place after place, a group each
  std::vector<int> unconverged_;  // each place: its columns' pixels that took every step
  alignas(cache_line_bytes) std::atomic<int> next_{0};  // the next group to take
};

// One thread: compute a group of columns, commit them, hear whether to go
// on.
template <class Lines>
Tally draw_alone(const Lines& lines, const KernelSet& kernels, ColumnSink sink) {
  const Picture& picture = lines.picture();
  thread_local std::vector<int> colors;
  colors.resize(size_t(Lines::group) * size_t(picture.rows));
  int unconverged[Lines::group];
  Tally tally;
  for (int first = 0; first < picture.columns; first += Lines::group) {
    const int count = std::min(Lines::group, picture.columns - first);
    lines.compute(kernels, first, count, colors.data(), unconverged);
    for (int k = 0; k < count; ++k) {
      tally.pixels += picture.rows;
      tally.unconverged += unconverged[k];
      if (!sink.column(sink.context, first + k, colors.data() + size_t(k) * size_t(picture.rows),
                       picture.rows))
        return tally;
    }
  }
  return tally;
}

// A shown picture's columns in doubles, one at a time; each worker reads
// the picture from a copy of its own.
class DoubleColumns {
 public:
  static constexpr int group = 1;

  explicit DoubleColumns(const Picture& picture) : picture_(picture) {}
  const Picture& picture() const { return picture_; }

  void compute(const KernelSet& kernels, int col, int, int* colors, int* unconverged) const {
    thread_local LineScratch scratch;
    thread_local Picture own;
    own = picture_;
    *unconverged = compute_column(own, kernels, col, scratch, colors);
  }

 private:
  const Picture& picture_;
};

// A deep picture's columns, a strip of whole tiles at a time.
class DeepColumns {
 public:
  static constexpr int group = PerturbedPicture::tile_side;

  explicit DeepColumns(const PerturbedPicture& deep) : deep_(deep) {}
  const Picture& picture() const { return deep_.picture(); }

  void compute(const KernelSet& kernels, int first, int count, int* colors,
               int* unconverged) const {
    const int rows = deep_.picture().rows;
    deep_.compute(first, count, 0, rows, kernels, colors, rows, unconverged);
  }

 private:
  const PerturbedPicture& deep_;
};

// ---- Pictures into memory: pieces in any order --------------------------------------------

// A piece is a rectangle of Pieces::rows rows and Pieces::columns columns
// that a worker computes whole and writes into the image.
template <class Pieces>
class PieceBoard {
 public:
  PieceBoard(const Pieces& pieces, uint8_t* pixels, size_t pitch)
      : lines_(pieces),
        rows_(pieces.picture().rows),
        columns_(pieces.picture().columns),
        pixels_(pixels),
        pitch_(pitch),
        spans_((columns_ + Pieces::columns - 1) / Pieces::columns),
        pieces_((rows_ + Pieces::rows - 1) / Pieces::rows * spans_),
        done_(size_t(pieces_), 0) {}

  // What the pieces written found; once the workers have finished.
  Tally tally() {
    std::lock_guard guard(lock_);
    return tally_;
  }

  // A worker's part, and the calling thread's when it computes alone.
  void compute(const KernelSet& kernels) {
    thread_local std::vector<int> colors;
    colors.resize(size_t(Pieces::columns) * size_t(Pieces::rows));
    for (;;) {
      int piece;
      {
        std::lock_guard guard(lock_);
        if (next_ >= pieces_) return;
        piece = next_++;
      }
      const int top = piece / spans_ * Pieces::rows;
      const int rows = std::min(Pieces::rows, rows_ - top);
      const int first = piece % spans_ * Pieces::columns;
      const int count = std::min(Pieces::columns, columns_ - first);
      const int unconverged = lines_.compute(kernels, top, rows, first, count, colors.data());
      // Column after column, `rows` apart.
      for (int r = 0; r < rows; ++r) {
        uint8_t* out = pixels_ + size_t(top + r) * pitch_ + size_t(first);
        for (int i = 0; i < count; ++i)
          out[i] = uint8_t(colors[size_t(i) * size_t(rows) + size_t(r)]);
      }
      bool more_rows;
      {
        std::lock_guard guard(lock_);
        done_[size_t(piece)] = 1;
        tally_.pixels += int64_t(rows) * count;
        tally_.unconverged += unconverged;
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
    while (told < rows_) {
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
  int finished_rows() const {
    return finished_ == pieces_ ? rows_ : finished_ / spans_ * Pieces::rows;
  }

  const Pieces& lines_;
  const int rows_, columns_;
  uint8_t* const pixels_;
  const size_t pitch_;
  const int spans_;   // pieces across the picture
  const int pieces_;  // band after band, from the left
  alignas(cache_line_bytes) std::mutex lock_;
  std::condition_variable progress_;  // more rows are finished
  int next_ = 0;                      // the next piece to take
  int finished_ = 0;                  // pieces done from the first without a gap
  std::vector<uint8_t> done_;         // each piece: 1 once written
  Tally tally_;                       // of the pieces written
};

// A picture in doubles into memory: a piece is a span of a row, long
// enough that taking it costs nothing next to computing it and that pieces
// next to each other, which other workers may be writing, share no more
// than the cache line at each end; short enough that a picture of few rows
// still gives every worker several. Each worker reads the picture from a
// copy of its own.
class DoubleRows {
 public:
  static constexpr int rows = 1, columns = 2048;

  explicit DoubleRows(const Picture& picture) : picture_(picture) {}
  const Picture& picture() const { return picture_; }

  // The pixels that took every step without converging.
  int compute(const KernelSet& kernels, int row, int, int first, int count, int* colors) const {
    thread_local LineScratch scratch;
    thread_local Picture own;
    own = picture_;
    return compute_row(own, kernels, row, first, count, scratch, colors);
  }

 private:
  const Picture& picture_;
};

// A deep picture into memory: a piece is a band of whole tiles, a tile
// high and several wide.
class DeepRows {
 public:
  static constexpr int rows = PerturbedPicture::tile_side, columns = 16 * rows;

  explicit DeepRows(const PerturbedPicture& deep) : deep_(deep) {}
  const Picture& picture() const { return deep_.picture(); }

  int compute(const KernelSet& kernels, int top, int band, int first, int count,
              int* colors) const {
    int unconverged[columns];
    deep_.compute(first, count, top, band, kernels, colors, band, unconverged);
    return std::accumulate(unconverged, unconverged + count, 0);
  }

 private:
  const PerturbedPicture& deep_;
};

// Shown pictures of either kind, on the workers and the committing thread.
template <class Lines>
Tally draw_columns(const Lines& lines, ColumnSink sink) {
  const Picture& picture = lines.picture();
  const KernelSet& kernels = kernels_for(picture.lanes);
  int workers = picture.columns > 1 && picture.rows > 0 ? workers_for(picture.threads, true) : 0;
  if (workers == 0) return draw_alone(lines, kernels, sink);
  ColumnRing<Lines> ring(lines, workers);
  workers = render_workers().start(workers, [&](int) { ring.compute(kernels); });
  if (workers == 0) return draw_alone(lines, kernels, sink);
  struct Finish {
    ~Finish() { render_workers().finish(); }
  } finish;
  return ring.commit(sink);
}

// Pictures into memory of either kind.
template <class Pieces>
Tally draw_pieces(const Pieces& pieces, uint8_t* pixels, size_t pitch, RowSink finished) {
  const Picture& picture = pieces.picture();
  if (picture.columns <= 0 || picture.rows <= 0) return {};
  const KernelSet& kernels = kernels_for(picture.lanes);
  PieceBoard<Pieces> board(pieces, pixels, pitch);
  const int wanted = workers_for(picture.threads, false);
  const int workers =
      wanted > 0 ? render_workers().start(wanted, [&](int) { board.compute(kernels); }) : 0;
  if (workers == 0) board.compute(kernels);
  if (finished.rows != nullptr) board.report(finished);
  if (workers > 0) render_workers().finish();
  return board.tally();
}

}  // namespace

int computing_threads(int threads) { return std::max(1, workers_for(threads, false)); }

Tally draw_picture(const Picture& picture, ColumnSink sink) {
  if (picture.precision != Precision::doubles)
    return draw_perturbed(PerturbedPicture(picture), sink);
  return draw_columns(DoubleColumns(picture), sink);
}

Tally draw_picture_into(const Picture& picture, uint8_t* pixels, size_t pitch, RowSink finished) {
  if (picture.precision != Precision::doubles)
    return draw_perturbed_into(PerturbedPicture(picture), pixels, pitch, finished);
  return draw_pieces(DoubleRows(picture), pixels, pitch, finished);
}

Tally draw_picture_plain(const Picture& picture, ColumnSink sink) {
  if (picture.precision != Precision::doubles)
    return draw_perturbed_plain(PerturbedPicture(picture), sink);
  return draw_doubles_plain(picture, sink);
}

Tally draw_perturbed(const PerturbedPicture& picture, ColumnSink sink) {
  return draw_columns(DeepColumns(picture), sink);
}

Tally draw_perturbed_into(const PerturbedPicture& picture, uint8_t* pixels, size_t pitch,
                          RowSink finished) {
  return draw_pieces(DeepRows(picture), pixels, pitch, finished);
}

Tally draw_perturbed_plain(const PerturbedPicture& picture, ColumnSink sink) {
  return draw_alone(DeepColumns(picture), pixel_kernels(), sink);
}

}  // namespace engine
