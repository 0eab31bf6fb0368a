// SPDX-License-Identifier: GPL-3.0-or-later
// draw_picture and draw_picture_into against the plain procedure: whole
// pictures of all 24 formulas under both schemes, with and without the
// inversion, of any shape, on any number of threads and either vector unit;
// the columns in order on the calling thread with the key test after each;
// the rows of pictures into memory reported in order once written; two
// threads drawing pictures at once; and many small pictures with early
// stops one after another, under a watchdog.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/bigfloat_decimal.h"
#include "engine/catalogue.h"
#include "engine/formula.h"
#include "engine/picture.h"
#include "platform/headless/session.h"
#include "render/render.h"
#include "watchdog.h"

namespace {

using pc::headless::Session;

constexpr int fill = 120;

struct View {
  double xcorner, xside, ycorner, yside;
};

// clang-format off
const View views[] = {
  {-1.6,   3.2,  -1.2,   2.4},    // the standard default
  {-3.2,   6.4,  -2.4,   4.8},    // the variations' default
  {-0.8,   1.6,  -0.6,   1.2},    // the bonus default
  { 1.6,  -3.2,   1.2,  -2.4},    // both sides negative
  { 0.3,   0,    -1.2,   2.4},    // a zero width
  {-1.6,   3.2,  -1.0,   2.0},    // the origin a pixel of its own (at 32 x 20)
  {-1e-9,  2e-9, -1e-9,  2e-9},   // a tiny window round the origin: inverted, far out
};
// clang-format on

engine::Picture picture_of(int choice, const View& view, int columns, int rows, bool inversion,
                           bool level) {
  return engine::formula_picture(
      choice, view.xcorner, view.xside, view.ycorner, view.yside, columns, rows, inversion,
      level ? engine::Scheme::level_decomposition : engine::Scheme::standard);
}

engine::Picture default_picture_of(int choice, int columns, int rows, bool inversion, bool level) {
  const engine::Window w = engine::default_window(engine::default_group(choice));
  return picture_of(choice, {w.xcorner, w.xside, w.ycorner, w.yside}, columns, rows, inversion,
                    level);
}

// `picture` computed on `threads` threads, on the lanes of `lanes`.
engine::Picture computed_on(engine::Picture picture, int threads,
                            engine::Lanes lanes = engine::Lanes::best) {
  picture.threads = threads;
  picture.lanes = lanes;
  return picture;
}

// ---- What a column sink is given -----------------------------------------------------

struct Recording {
  std::vector<int> order;     // the columns in the order given
  std::vector<int> values;    // column after column, the full colour values
  bool other_thread = false;  // a column came on a thread but the caller's
  std::thread::id caller = std::this_thread::get_id();
  int delay_us = 0;  // a slow sink: the workers get ahead of it
  // Whether the sink tests for a key after each column and stops the
  // picture when one is waiting, as the screen's does.
  bool key_test = false;
  int throw_at = -1;    // the column whose sink throws, as a power-off unwinds
  engine::Tally tally;  // what the drawing found
};

struct SinkThrew {};

bool record(void* context, int col, const int* colors, int rows) {
  auto& r = *static_cast<Recording*>(context);
  r.order.push_back(col);
  r.values.insert(r.values.end(), colors, colors + rows);
  if (col == r.throw_at) throw SinkThrew{};
  if (std::this_thread::get_id() != r.caller) r.other_thread = true;
  if (r.delay_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(r.delay_us));
  return !(r.key_test && pc::kbhit());
}

engine::ColumnSink sink_of(Recording& r) { return {record, &r}; }

// The plain procedure's drawing: its values column after column, its tally.
Recording plain_drawing(const engine::Picture& picture) {
  Recording r;
  r.tally = engine::draw_picture_plain(picture, sink_of(r));
  return r;
}

std::vector<int> plain_values(const engine::Picture& picture) {
  return plain_drawing(picture).values;
}

// draw_picture under the given settings on a machine, into a sink that
// tests the keyboard after each column; `key_tests` counts the tests.
Recording drawn_in_order(const engine::Picture& picture, int threads, engine::Lanes lanes,
                         int* key_tests = nullptr) {
  Recording r;
  r.key_test = true;
  Session session;
  session.run([&] {
    r.tally = engine::draw_picture(computed_on(picture, threads, lanes), sink_of(r));
    return 0;
  });
  if (key_tests != nullptr) *key_tests = session.key_tests();
  return r;
}

// draw_picture_into under the given settings, `pitch` bytes a row (the gap
// after each row filled with 0xA5), as column after column of bytes; its
// tally into `tally`.
std::vector<uint8_t> drawn_into(const engine::Picture& picture, int threads, engine::Lanes lanes,
                                size_t gap = 0, bool* gap_kept = nullptr,
                                engine::Tally* tally = nullptr) {
  const size_t pitch = size_t(picture.columns) + gap;
  std::vector<uint8_t> image(pitch * size_t(picture.rows), 0xA5);
  const engine::Tally found =
      engine::draw_picture_into(computed_on(picture, threads, lanes), image.data(), pitch);
  if (tally != nullptr) *tally = found;
  std::vector<uint8_t> by_columns;
  for (int col = 0; col < picture.columns; ++col)
    for (int row = 0; row < picture.rows; ++row)
      by_columns.push_back(image[size_t(row) * pitch + size_t(col)]);
  if (gap_kept != nullptr) {
    *gap_kept = true;
    for (int row = 0; row < picture.rows; ++row)
      for (size_t k = 0; k < gap; ++k)
        *gap_kept &= image[size_t(row) * pitch + size_t(picture.columns) + k] == 0xA5;
  }
  return by_columns;
}

// Where two pictures' pixels first differ, and how many do; `values` are the
// plain procedure's, whose low 8 bits the bytes must hold.
std::string differences(const std::vector<int>& values, const std::vector<uint8_t>& bytes,
                        int rows) {
  if (values.size() != bytes.size())
    return std::to_string(bytes.size()) + " pixels instead of " + std::to_string(values.size());
  int count = 0;
  std::string first;
  for (size_t i = 0; i < values.size(); ++i)
    if (uint8_t(values[i]) != bytes[i] && count++ == 0)
      first = " first at column " + std::to_string(i / size_t(rows)) + ", row " +
              std::to_string(i % size_t(rows));
  return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first;
}

std::string differences(const std::vector<int>& values, const std::vector<int>& got, int rows) {
  if (values.size() != got.size())
    return std::to_string(got.size()) + " values instead of " + std::to_string(values.size());
  int count = 0;
  std::string first;
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] != got[i] && count++ == 0)
      first = " first at column " + std::to_string(i / size_t(rows)) + ", row " +
              std::to_string(i % size_t(rows)) + ": " + std::to_string(got[i]) + " for " +
              std::to_string(values[i]);
  return count == 0 ? "" : std::to_string(count) + " values differ;" + first;
}

std::vector<int> in_order(int count) {
  std::vector<int> order(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) order[size_t(k)] = k;
  return order;
}

// Both ways of drawing `picture` under each setting, against the plain
// procedure; the columns in order on the calling thread, a key test after
// each; the same tally of the pixels that took every step.
void expect_both_ways(const engine::Picture& picture, const std::vector<int>& threads_tried,
                      const std::string& what) {
  const Recording plain_drawn = plain_drawing(picture);
  const std::vector<int>& plain = plain_drawn.values;
  const int64_t pixels = int64_t(picture.columns) * std::max(picture.rows, 0);
  EXPECT_EQ(plain_drawn.tally.pixels, pixels) << what;
  for (int threads : threads_tried)
    for (engine::Lanes lanes : {engine::Lanes::best, engine::Lanes::sse2}) {
      const std::string how = what + " on " + std::to_string(threads) + " threads" +
                              (lanes == engine::Lanes::sse2 ? ", sse2" : "");
      int key_tests = 0;
      const Recording r = drawn_in_order(picture, threads, lanes, &key_tests);
      EXPECT_EQ(differences(plain, r.values, picture.rows), "") << how;
      EXPECT_EQ(r.order, in_order(picture.columns)) << how;
      EXPECT_FALSE(r.other_thread) << how;
      EXPECT_EQ(key_tests, picture.columns) << how;
      EXPECT_EQ(r.tally, plain_drawn.tally) << how;
      bool gap_kept = false;
      engine::Tally into{};
      EXPECT_EQ(differences(plain, drawn_into(picture, threads, lanes, 3, &gap_kept, &into),
                            picture.rows),
                "")
          << how << ", into memory";
      EXPECT_TRUE(gap_kept) << how << ", into memory";
      if (picture.rows > 0 && picture.columns > 0) {
        EXPECT_EQ(into, plain_drawn.tally) << how;
      }
    }
}

// ---- Whole pictures -------------------------------------------------------------------

class EveryFormula : public testing::TestWithParam<int> {};

TEST_P(EveryFormula, DrawnAsThePlainProcedureDrawsIt) {
  const int choice = GetParam();
  for (const View& view : views)
    for (bool inversion : {false, true})
      for (bool level : {false, true}) {
        const std::string what = "window " + std::to_string(view.xcorner) + ", " +
                                 std::to_string(view.xside) + ", " + std::to_string(view.ycorner) +
                                 ", " + std::to_string(view.yside) +
                                 (inversion ? " inverted" : "") + (level ? " level" : "");
        expect_both_ways(picture_of(choice, view, 32, 20, inversion, level), {1, 3}, what);
      }
  // In each wider type: the default window's points in two, three and four
  // doubles.
  for (engine::Precision precision :
       {engine::Precision::two_doubles, engine::Precision::three_doubles,
        engine::Precision::four_doubles}) {
    engine::Picture picture = picture_of(choice, views[0], 16, 10, true, true);
    picture.precision = precision;
    expect_both_ways(picture, {1, 3}, std::to_string(engine::parts_of(precision)) + " doubles");
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, EveryFormula, testing::Range(1, engine::formula_count + 1),
                         [](const auto& info) {
                           return std::string(1, engine::formula(info.param).letter);
                         });

TEST(DrawPicture, AnyShapeOnAnyNumberOfThreads) {
  // Lines that fill no whole vector, a single column, a single row, columns
  // taller than any screen, rows longer than a piece.
  const struct {
    int choice, columns, rows;
  } shapes[] = {{1, 1, 37},    {1, 13, 1},    {19, 7, 3},   {1, 320, 200},
                {19, 1, 3000}, {19, 2000, 1}, {19, 257, 5}, {24, 4500, 3}};
  for (const auto& shape : shapes)
    expect_both_ways(default_picture_of(shape.choice, shape.columns, shape.rows, true, true),
                     {0, 1, 2, 5, 16},
                     std::to_string(shape.columns) + " x " + std::to_string(shape.rows));
}

TEST(DrawPicture, DeepPicturesInTheWiderTypes) {
  // Windows whose lines only a wider type tells apart, about points of the
  // basins' boundaries, each in the type it needs and in the next (BigFloat
  // after four doubles).
  const struct {
    int choice;
    const char* xcorner;
    const char* side;
    const char* ycorner;
    engine::Precision needed;
  } deep[] = {
      {1, "-0.760659547736156498076737139", "1e-21", "0.1666666666666665",
       engine::Precision::two_doubles},
      {7, "0.2254884602826021708336827253593485", "3e-34", "-0.78333333333333321490954403",
       engine::Precision::three_doubles},
      {24, "-0.0172537071438262138606854412342909407999589801298", "1e-45",
       "-0.116666666666666696272613990004174411296844", engine::Precision::four_doubles},
      {15, "-1.01227116232963495456400963742606438", "1e-20", "-0.866666666666666696",
       engine::Precision::two_doubles},
      {1, "0.38397190501464030625464067097505338210911091578872142938505583559", "1e-60",
       "-0.78333333333333321490954404", engine::Precision::big_float},
  };
  for (const auto& d : deep) {
    const engine::BigFloat side = engine::read_bigfloat(d.side).value;
    const engine::WideWindow window =
        engine::read_window({d.xcorner, d.side, d.ycorner, engine::decimal_text(side * 0.75)});
    for (bool inversion : {false, true}) {
      engine::Picture picture = engine::formula_picture(d.choice, window, 12, 9, inversion,
                                                        engine::Scheme::level_decomposition);
      EXPECT_EQ(picture.precision, d.needed) << d.choice;
      expect_both_ways(picture, {1, 4}, std::string(d.side) + (inversion ? " inverted" : ""));
      if (d.needed != engine::Precision::big_float) {
        picture.precision = engine::Precision(int(d.needed) + 1);
        expect_both_ways(picture, {2}, std::string(d.side) + " in the next type");
      }
    }
  }
}

// Formula g's picture of a window of side 3e-34 about a point of a basin
// boundary, which doubles cannot draw.
engine::Picture deep_picture_of(int columns, int rows, bool inversion) {
  const engine::WideWindow window =
      engine::read_window({"0.2254884602826021708336827253593485", "3e-34",
                           "-0.78333333333333321490954403", "2.25e-34"});
  return engine::formula_picture(7, window, columns, rows, inversion,
                                 engine::Scheme::level_decomposition);
}

TEST(DrawPicture, DeepPicturesOfManyTilesOnAnyNumberOfThreads) {
  // Tiles cut at the right and bottom edges, a strip of them per worker, as
  // many workers as strips and more.
  for (bool inversion : {false, true})
    expect_both_ways(deep_picture_of(75, 37, inversion), {0, 1, 3, 8},
                     std::string("75 x 37") + (inversion ? " inverted" : ""));
}

TEST(DrawPicture, PicturesTallerThanAnyScreenGoRoundTheRingOfColumnsAhead) {
  // 8192 rows: only a few hundred columns are held ahead, so the workers go
  // round their ring twice and wait for the commits.
  for (bool inversion : {false, true}) {
    const engine::Picture picture = default_picture_of(1, 600, 8192, inversion, true);
    const std::vector<int> plain = plain_values(picture);
    for (int threads : {0, 2, 7}) {
      const Recording r = drawn_in_order(picture, threads, engine::Lanes::best);
      EXPECT_EQ(r.order, in_order(600)) << threads;
      EXPECT_EQ(differences(plain, r.values, 8192), "")
          << threads << " threads" << (inversion ? ", inverted" : "");
    }
  }
}

TEST(DrawPicture, StartsKeptFromLineToLineAreNeverStale) {
  // One thread keeps its lines' starts from picture to picture. Pictures of
  // the same spacing and corner but more lines than the last, or lines
  // elsewhere, the inversion between them, must each come out as drawn alone.
  engine::Picture taller_elsewhere = default_picture_of(8, 16, 40, false, false);
  engine::Picture shorter = default_picture_of(1, 16, 20, false, false);
  engine::Picture taller = shorter;
  taller.rows = 40;
  taller.columns = 3000;
  engine::Picture inverted = taller;
  inverted.inversion = true;
  for (const engine::Picture* picture :
       {&taller_elsewhere, &shorter, &taller, &inverted, &taller, &shorter})
    expect_both_ways(*picture, {1},
                     std::to_string(picture->columns) + " x " + std::to_string(picture->rows) +
                         (picture->inversion ? " inverted" : ""));
}

TEST(DrawPicture, AColorRuleOfThePicturesOwn) {
  // The intro's kind of picture: its own steps and start, its own colours.
  const engine::Picture picture{2,
                                -4.0,
                                0.025,
                                -4.0,
                                0.04,
                                320,
                                200,
                                false,
                                engine::Scheme::standard,
                                [](int step, double x, double y) {
                                  return std::fabs(y) > std::fabs(x) ? 0 : step % 45 + 90;
                                }};
  expect_both_ways(picture, {1, 4}, "its own rule");
}

// The tally counts the pixels whose step count is the limit: a rule of the
// picture's own that gives the steps shows which they are. Formula n at its
// default window has a few, with and without the inversion.
TEST(DrawPicture, TheTallyCountsThePixelsThatTookEveryStep) {
  for (bool inversion : {false, true}) {
    engine::Picture picture = default_picture_of(14, 64, 48, inversion, false);
    picture.own_colors = [](int step, double, double) { return step; };
    const Recording steps = plain_drawing(picture);
    const int64_t at_limit =
        std::count(steps.values.begin(), steps.values.end(), engine::step_limit);
    EXPECT_GT(at_limit, 0) << inversion;
    EXPECT_EQ(steps.tally.unconverged, at_limit) << inversion;
    expect_both_ways(picture, {1, 3}, inversion ? "steps, inverted" : "steps");
  }
}

TEST(DrawPicture, RenderersDrawTheirWindowThroughPlotAndPlayTheTune) {
  const engine::Picture picture = picture_of(7, views[0], 320, 200, true, true);
  const std::vector<int> plain = plain_values(picture);
  Session session;
  state = ProgramState{};
  state.render_threads = 3;
  session.run([] {
    setmode(0x13);
    cls(fill);
    state.invflag = 1;
    state.colorflag = 2;
    compninth(-1.6, 3.2, -1.2, 2.4);
    return 0;
  });
  std::vector<uint8_t> screen;
  for (int col = 0; col < 320; ++col)
    for (int row = 0; row < 200; ++row) screen.push_back(session.pixel(col, row));
  EXPECT_EQ(differences(plain, screen, 200), "");
  ASSERT_EQ(session.tones().size(), 4u);
  EXPECT_EQ(session.machine().speaker_hz, 0);
}

// ---- Keys ------------------------------------------------------------------------------

TEST(DrawPicture, AKeyStopsItAfterTheColumnItCameInAndTheNextPictureIsWhole) {
  // A picture whose columns all fit ahead, stopped in its first column and
  // later; and a tall one into a slow sink, whose workers fill the window
  // and wait for room when the key stops the commits.
  const struct {
    int choice, columns, rows, stop, delay_us;
  } shapes[] = {{7, 320, 200, 1, 0}, {24, 900, 40, 300, 0}, {1, 600, 8192, 300, 200}};
  const engine::Picture whole = default_picture_of(3, 900, 40, false, true);
  const std::vector<int> plain_whole = plain_values(whole);
  for (const auto& shape : shapes) {
    const engine::Picture stopped =
        default_picture_of(shape.choice, shape.columns, shape.rows, true, true);
    const std::vector<int> plain = plain_values(stopped);
    for (int threads : {1, 2, 8}) {
      const std::string what = std::to_string(shape.columns) + " x " + std::to_string(shape.rows) +
                               " stopped at " + std::to_string(shape.stop) + " on " +
                               std::to_string(threads) + " threads";
      Session session;
      session.key_at_test(shape.stop, 'k');
      Recording first, second;
      first.key_test = second.key_test = true;
      first.delay_us = shape.delay_us;
      bool waiting = false;
      session.run([&] {
        engine::draw_picture(computed_on(stopped, threads), sink_of(first));
        waiting = pc::kbhit();
        pc::getch();
        engine::draw_picture(computed_on(whole, threads), sink_of(second));
        return 0;
      });
      EXPECT_TRUE(waiting) << what;
      EXPECT_EQ(session.key_tests(), shape.stop + 1 + whole.columns) << what;
      EXPECT_EQ(first.order, in_order(shape.stop)) << what;
      const std::vector<int> drawn_part(plain.begin(), plain.begin() + shape.stop * stopped.rows);
      EXPECT_EQ(differences(drawn_part, first.values, stopped.rows), "") << what;
      EXPECT_EQ(differences(plain_whole, second.values, whole.rows), "") << "after it, " << what;
    }
  }
}

TEST(DrawPicture, ADeepPictureStopsAfterTheColumnTheKeyCameIn) {
  // Its columns come a strip of tiles at a time: the key in the middle of
  // the second strip stops it there all the same.
  Watchdog watchdog(std::chrono::seconds(60), "a deep picture stopped by a key");
  const engine::Picture stopped = deep_picture_of(75, 37, false);
  const std::vector<int> plain = plain_values(stopped);
  constexpr int stop = 21;
  for (int threads : {1, 2, 8}) {
    Session session;
    session.key_at_test(stop, 'k');
    Recording r;
    r.key_test = true;
    session.run([&] {
      engine::draw_picture(computed_on(stopped, threads), sink_of(r));
      return 0;
    });
    EXPECT_EQ(session.key_tests(), stop) << threads << " threads";
    EXPECT_EQ(r.order, in_order(stop)) << threads << " threads";
    const std::vector<int> drawn_part(plain.begin(), plain.begin() + stop * stopped.rows);
    EXPECT_EQ(differences(drawn_part, r.values, stopped.rows), "") << threads << " threads";
  }
}

TEST(DrawPicture, WhatTheSinkThrowsLeavesItAndTheNextPictureIsWhole) {
  // As the machine's power switch unwinds through the screen's sink: the
  // workers stop and are joined before draw_picture passes the exception
  // on, so the next picture, on the same workers, comes out whole.
  Watchdog watchdog(std::chrono::seconds(60), "a picture whose sink throws");
  const engine::Picture thrown = default_picture_of(1, 900, 40, false, false);
  const engine::Picture whole = default_picture_of(3, 600, 30, false, true);
  const std::vector<int> plain_whole = plain_values(whole);
  for (int threads : {1, 2, 8})
    for (int throw_at : {0, 150, 899}) {
      const std::string what =
          "thrown at " + std::to_string(throw_at) + " on " + std::to_string(threads) + " threads";
      watchdog.waiting_for(what);
      Recording first, second;
      first.throw_at = throw_at;
      EXPECT_THROW(engine::draw_picture(computed_on(thrown, threads), sink_of(first)), SinkThrew)
          << what;
      engine::draw_picture(computed_on(whole, threads), sink_of(second));
      EXPECT_EQ(first.order, in_order(throw_at + 1)) << what;
      EXPECT_EQ(second.order, in_order(whole.columns)) << what;
      EXPECT_EQ(differences(plain_whole, second.values, whole.rows), "") << "after it, " << what;
    }
}

TEST(DrawPicture, KeyStopsThroughPlotLeaveTheRestOfTheScreenFilled) {
  const engine::Picture picture = picture_of(24, views[2], 320, 200, true, true);
  const std::vector<int> plain = plain_values(picture);
  Session session;
  session.key_at_test(40, 'k');
  state = ProgramState{};
  session.run([&] {
    setmode(0x13);
    cls(fill);
    engine::draw_picture(computed_on(picture, 6), plot_sink(KeyTest::after_each_column));
    return 0;
  });
  int wrong = 0;
  for (int col = 0; col < 320; ++col)
    for (int row = 0; row < 200; ++row)
      wrong += session.pixel(col, row) !=
               (col < 40 ? uint8_t(plain[size_t(col) * 200 + size_t(row)]) : uint8_t(fill));
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(session.key_tests(), 40);
}

// ---- Pictures into memory --------------------------------------------------------------

struct RowReports {
  const uint8_t* image;
  size_t pitch;
  int columns;
  const std::vector<int>* plain;  // column after column
  int rows;
  int next = 0;           // the first row not yet reported
  int stop_after = rows;  // the sink says stop once told of this many rows
  int calls = 0;
  bool in_order = true, other_thread = false, unfinished = false;
  std::thread::id caller = std::this_thread::get_id();
};

bool rows_finished(void* context, int first, int count) {
  auto& r = *static_cast<RowReports*>(context);
  ++r.calls;
  r.in_order &= first == r.next && count > 0;
  r.next = first + count;
  r.other_thread |= std::this_thread::get_id() != r.caller;
  // The rows reported are written whole already.
  for (int row = first; row < first + count; ++row)
    for (int col = 0; col < r.columns; ++col)
      r.unfinished |= r.image[size_t(row) * r.pitch + size_t(col)] !=
                      uint8_t((*r.plain)[size_t(col) * size_t(r.rows) + size_t(row)]);
  return r.next < r.stop_after;
}

TEST(DrawPictureInto, RowsAreReportedInOrderOnTheCallingThreadOnceWritten) {
  const struct { int columns, rows; } shapes[] = {{640, 480}, {5000, 7}, {3, 900}, {1, 1}};
  for (const auto& shape : shapes) {
    const engine::Picture picture = default_picture_of(7, shape.columns, shape.rows, false, false);
    const std::vector<int> plain = plain_values(picture);
    for (int threads : {0, 1, 3}) {
      const std::string what = std::to_string(shape.columns) + " x " + std::to_string(shape.rows) +
                               " on " + std::to_string(threads) + " threads";
      const size_t pitch = size_t(shape.columns) + 64;
      std::vector<uint8_t> image(pitch * size_t(shape.rows));
      RowReports reports{image.data(), pitch, shape.columns, &plain, shape.rows};
      engine::draw_picture_into(computed_on(picture, threads), image.data(), pitch,
                                engine::RowSink{rows_finished, &reports});
      EXPECT_TRUE(reports.in_order) << what;
      EXPECT_EQ(reports.next, shape.rows) << what;
      EXPECT_FALSE(reports.other_thread) << what;
      EXPECT_FALSE(reports.unfinished) << what;
    }
  }
}

TEST(DrawPictureInto, ASinkThatSaysStopIsToldOfNoMoreRows) {
  const engine::Picture picture = default_picture_of(7, 64, 2000, false, false);
  const std::vector<int> plain = plain_values(picture);
  for (int threads : {0, 1, 3}) {
    std::vector<uint8_t> image(size_t(64) * 2000);
    RowReports reports{image.data(), 64, 64, &plain, 2000};
    reports.stop_after = 1;
    engine::draw_picture_into(computed_on(picture, threads), image.data(), 64,
                              engine::RowSink{rows_finished, &reports});
    EXPECT_EQ(reports.calls, 1) << "on " << threads << " threads";
    EXPECT_FALSE(reports.unfinished);
  }
}

// ---- Pictures drawn at once ------------------------------------------------------------

TEST(DrawPicture, TwoThreadsDrawTheirOwnPicturesAtOnce) {
  // Each thread draws its own pictures, shown and into memory, again and
  // again while the other does, alone and with workers: each picture comes
  // out as the plain procedure draws it.
  Watchdog watchdog(std::chrono::seconds(60), "the first pictures");
  constexpr int rounds = 20;
  const engine::Picture pictures[2] = {default_picture_of(7, 300, 40, true, true),
                                       default_picture_of(20, 90, 130, false, false)};
  const std::vector<int> plain[2] = {plain_values(pictures[0]), plain_values(pictures[1])};
  for (int threads : {1, 3}) {
    watchdog.waiting_for("pictures on " + std::to_string(threads) + " threads each");
    std::string wrong[2];
    auto draw = [&](int k) {
      const engine::Picture picture = computed_on(pictures[k], threads);
      for (int round = 0; round < rounds && wrong[k].empty(); ++round) {
        Recording shown;
        engine::draw_picture(picture, sink_of(shown));
        wrong[k] = differences(plain[k], shown.values, picture.rows);
        if (wrong[k].empty())
          wrong[k] = differences(plain[k], drawn_into(picture, threads, engine::Lanes::best),
                                 picture.rows);
      }
    };
    std::thread other(draw, 1);
    draw(0);
    other.join();
    EXPECT_EQ(wrong[0], "") << "the first thread's, on " << threads << " threads";
    EXPECT_EQ(wrong[1], "") << "the second thread's, on " << threads << " threads";
  }
}

// ---- Many pictures one after another ---------------------------------------------------

// How many pictures the stress test draws of each shape and setting: fewer
// where a sanitizer slows every hand-off down.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int stress_rounds = 40;
#else
constexpr int stress_rounds = 300;
#endif

TEST(DrawPicture, ManySmallPicturesAndStopsOneAfterAnother) {
  // Pictures whose lines take microseconds, so that the workers and the
  // committer hand columns and pieces to each other all the time, with keys
  // stopping every other shown picture at a different column; a hand-off
  // that can lose a wake-up hangs here, and the watchdog names it.
  Watchdog watchdog(std::chrono::seconds(60), "the first picture");
  const struct {
    int choice, columns, rows;
  } shapes[] = {{1, 2000, 4}, {7, 4096, 2}, {14, 96, 96}, {22, 40, 1}};
  std::vector<std::vector<int>> plain;
  for (const auto& shape : shapes)
    plain.push_back(
        plain_values(default_picture_of(shape.choice, shape.columns, shape.rows, false, false)));

  int pictures = 0;
  for (int round = 0; round < stress_rounds; ++round)
    for (int threads : {0, 2, 5})
      for (size_t s = 0; s < std::size(shapes); ++s) {
        const auto& shape = shapes[s];
        const engine::Picture picture =
            default_picture_of(shape.choice, shape.columns, shape.rows, false, false);
        const std::string what =
            "picture " + std::to_string(pictures) + " (" + std::to_string(shape.columns) + " x " +
            std::to_string(shape.rows) + " on " + std::to_string(threads) + " threads)";
        watchdog.waiting_for(what + " into memory");
        ASSERT_EQ(
            differences(plain[s], drawn_into(picture, threads, engine::Lanes::best), shape.rows),
            "")
            << what;
        watchdog.waiting_for(what + " in order");
        const int stop = round % 2 == 0 ? 0 : 1 + (round * 7 + int(s)) % shape.columns;
        Session session;
        if (stop > 0) session.key_at_test(stop, 'k');
        Recording r;
        r.key_test = true;
        session.run([&] {
          engine::draw_picture(computed_on(picture, threads), sink_of(r));
          return 0;
        });
        ASSERT_EQ(r.order, in_order(stop > 0 ? stop : shape.columns)) << what;
        pictures += 2;
      }
  std::printf("%d pictures\n", pictures);
}

}  // namespace
