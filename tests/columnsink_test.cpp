// drawpicture into a column sink of its own, as vortalis-render draws off
// the screen: every column once, in order from the left, on the calling
// thread, with the full colour values of the plain procedure; pictures much
// wider than the window of columns computed ahead, any number of threads,
// and a key that stops it after exactly the columns the plain one draws.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "flow/state.h"
#include "platform/headless/session.h"
#include "render/formulas.h"
#include "render/picture.h"
#include "render/pixel.h"
#include "render/render.h"

namespace {

// ---- The reference: each pixel by the plain procedure's own steps -------------------

template <class F>
render::PIXEL iteratepixel(double x, double y) {
  return render::iterate<F>(x, y);
}

using ITERATE = render::PIXEL (*)(double, double);

template <class... F>
constexpr std::array<ITERATE, sizeof...(F)> iterations(render::formulalist<F...>) {
  return {&iteratepixel<F>...};
}

constexpr auto iterators = iterations(render::catalogueformulas{});

int referencevalue(const PICTURE& picture, int col, int row) {
  double x = col * picture.deltax + picture.xcorner;
  double y = row * picture.deltay + picture.ycorner;
  if (picture.inversion) invert(x, y);
  const render::PIXEL pixel = iterators[size_t(picture.choice - 1)](x, y);
  return picture.colour(pixel.step, pixel.x, pixel.y);
}

PICTURE pictureof(int choice, int columns, int rows, bool inversion, bool level) {
  const WINDOW w = defaultwindow(defaultgroup(choice));
  return formulapicture(choice, w.xcorner, w.xside, w.ycorner, w.yside, columns, rows, inversion,
                        level, false);
}

// ---- A sink that records what it is given --------------------------------------------

struct RECORD {
  int rows;
  std::vector<int> order;    // the columns in the order given
  std::vector<int> values;   // column after column
  bool otherthread = false;  // a column came on a thread but the caller's
  std::thread::id caller = std::this_thread::get_id();
  int delay_us = 0;          // a slow sink: the workers get ahead of it
};

void record(void* context, int col, const int* colours) {
  auto& r = *static_cast<RECORD*>(context);
  r.order.push_back(col);
  r.values.insert(r.values.end(), colours, colours + r.rows);
  if (std::this_thread::get_id() != r.caller) r.otherthread = true;
  if (r.delay_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(r.delay_us));
}

RECORD drawn(const PICTURE& picture) {
  RECORD r{picture.rows, {}, {}};
  drawpicture(picture, COLUMNSINK{record, &r});
  return r;
}

void expectwhole(const PICTURE& picture, const RECORD& r, const std::string& what) {
  std::vector<int> order(size_t(picture.columns));
  for (int col = 0; col < picture.columns; ++col) order[size_t(col)] = col;
  EXPECT_EQ(r.order, order) << what;
  EXPECT_FALSE(r.otherthread) << what;
  ASSERT_EQ(r.values.size(), size_t(picture.columns) * size_t(picture.rows)) << what;
  int wrong = 0;
  for (int col = 0; col < picture.columns; ++col)
    for (int row = 0; row < picture.rows; ++row) {
      const int expected = referencevalue(picture, col, row);
      const int got = r.values[size_t(col) * size_t(picture.rows) + size_t(row)];
      if (got != expected && ++wrong <= 3)
        ADD_FAILURE() << what << ": (" << col << ", " << row << ") " << got << ", expected " << expected;
    }
  EXPECT_EQ(wrong, 0) << what;
}

TEST(ColumnSink, EveryColumnInOrderOnTheCallingThreadWithTheFullValues) {
  for (int choice : {1, 8, 15, 22, 24})
    for (bool inversion : {false, true})
      for (bool level : {false, true}) {
        const PICTURE picture = pictureof(choice, 1500, 7, inversion, level);
        for (int threads : {0, 1, 2, 7}) {
          setrenderthreads(threads);
          expectwhole(picture, drawn(picture),
                      formula(choice).name + std::string(inversion ? " inverted" : "") +
                          (level ? " level" : "") + " on " + std::to_string(threads) + " threads");
        }
      }
  setrenderthreads(0);
}

TEST(ColumnSink, AnyShapeAndPicturesOneAfterAnother) {
  const struct {
    int columns, rows;
  } shapes[] = {{1, 1}, {1, 3000}, {3, 2000}, {2000, 1}, {257, 5}};
  for (int threads : {0, 3}) {
    setrenderthreads(threads);
    for (const auto& shape : shapes) {
      const PICTURE picture = pictureof(19, shape.columns, shape.rows, true, true);
      expectwhole(picture, drawn(picture),
                  std::to_string(shape.columns) + " x " + std::to_string(shape.rows) + " on " +
                      std::to_string(threads) + " threads");
    }
  }
  setrenderthreads(0);
}

TEST(ColumnSink, PicturesTallerThanAnyScreenThroughTheRingOfColumnsAhead) {
  // 8192 rows: only a few hundred columns are held ahead, so the workers go
  // round their ring twice and wait for the commits. One thread, which
  // computes and commits alone, gives the reference.
  for (bool inversion : {false, true}) {
    const PICTURE picture = pictureof(1, 600, 8192, inversion, true);
    setrenderthreads(1);
    const RECORD alone = drawn(picture);
    ASSERT_EQ(alone.order.size(), 600u);
    for (int col : {0, 299, 599})
      for (int row : {0, 4095, 8191})
        ASSERT_EQ(alone.values[size_t(col) * 8192 + size_t(row)], referencevalue(picture, col, row));
    for (int threads : {0, 2, 7}) {
      setrenderthreads(threads);
      const RECORD some = drawn(picture);
      EXPECT_EQ(some.order, alone.order) << threads;
      EXPECT_FALSE(some.otherthread) << threads;
      EXPECT_TRUE(some.values == alone.values) << threads << " threads" << (inversion ? ", inverted" : "");
    }
  }
  setrenderthreads(0);
}

TEST(ColumnSink, AKeyStopsItAfterTheColumnItCameInAndTheNextPictureIsWhole) {
  // A picture whose columns all fit ahead, and a tall one into a slow sink,
  // whose workers fill the window and wait for room when the key stops the
  // commits.
  const struct {
    int choice, columns, rows, stop, delay_us;
  } shapes[] = {{7, 900, 40, 300, 0}, {1, 600, 8192, 300, 200}};
  for (const auto& shape : shapes) {
    PICTURE stopped = pictureof(shape.choice, shape.columns, shape.rows, false, false);
    stopped.stoponkey = true;
    const PICTURE whole = pictureof(3, 900, 40, false, true);
    for (int threads : {1, 6}) {
      const std::string what = std::to_string(shape.rows) + " rows on " + std::to_string(threads) + " threads";
      pc::headless::Session session;
      session.key_at_test(shape.stop, 'k');
      setrenderthreads(threads);
      RECORD first{stopped.rows, {}, {}}, second{whole.rows, {}, {}};
      first.delay_us = shape.delay_us;
      bool waiting = false;
      session.run([&] {
        drawpicture(stopped, COLUMNSINK{record, &first});
        waiting = pc::kbhit();
        pc::getch();
        drawpicture(whole, COLUMNSINK{record, &second});
        return 0;
      });
      setrenderthreads(0);
      EXPECT_TRUE(waiting) << what;
      EXPECT_EQ(session.key_tests(), shape.stop + 1) << what;
      ASSERT_EQ(first.order.size(), size_t(shape.stop)) << what;
      EXPECT_EQ(first.order.back(), shape.stop - 1) << what;
      for (int col = 0; col < shape.stop; col += 7)
        for (int row = 0; row < stopped.rows; row += 1 + stopped.rows / 64)
          EXPECT_EQ(first.values[size_t(col) * size_t(stopped.rows) + size_t(row)], referencevalue(stopped, col, row))
              << what;
      expectwhole(whole, second, "after the stop, " + what);
    }
  }
}

}  // namespace
