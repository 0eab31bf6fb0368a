// drawpicture against the plain procedure: the lane kernels of every
// instruction set against the pixel loop bit for bit, whole pictures of all
// 24 formulas under both schemes with and without the inversion, on any
// number of threads, and the key test after each committed column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "display/framebuffer.h"
#include "display/video.h"
#include "flow/state.h"
#include "platform/headless/session.h"
#include "render/kernels.h"
#include "render/lanes.h"
#include "render/picture.h"
#include "render/pixel.h"
#include "render/render.h"

namespace {

using pc::headless::Session;

constexpr int fill = 120;

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool hasavx2() { return __builtin_cpu_supports("avx2"); }

// The kernels this CPU can run, with their names.
std::vector<std::pair<std::string, const KERNELS*>> runnablekernels() {
  std::vector<std::pair<std::string, const KERNELS*>> kernels;
  if (sse2kernels() != nullptr) kernels.push_back({"sse2", sse2kernels()});
  if (hasavx2() && avx2kernels() != nullptr) kernels.push_back({"avx2", avx2kernels()});
  return kernels;
}

template <class... F>
void eachformula(render::formulalist<F...>, const auto& body) {
  (body.template operator()<F>(), ...);
}

// Start points of every kind: a grid over the plane, the axes, the origin,
// points under the floor, far out, and out of the double range.
std::vector<std::pair<double, double>> startpoints() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::pair<double, double>> points = {
      {0, 0},     {-0.0, 0},  {1, 0},       {-1, 0},     {0, 1},     {0, -1},     {1e-3, 2e-3},
      {1e19, 1},  {-1e30, 0}, {1e200, 1e200}, {1e308, -1e308}, {inf, 0}, {0, -inf}, {nan, nan},
      {nan, 0.5}, {5e-324, 0}, {1e-160, 1e-160}, {0.5, 0.5}, {-0.25, 0}, {2, 1},  {1, 0.25}};
  for (int i = -20; i <= 20; ++i)
    for (int j = -15; j <= 15; ++j) points.push_back({i * 0.17, j * 0.13});
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> coordinate(-3.5, 3.5);
  for (int k = 0; k < 1500; ++k) points.push_back({coordinate(random), coordinate(random)});
  // Inverted points near the origin: thrown far out.
  for (int k = 0; k < 64; ++k) {
    double x = coordinate(random) * 1e-12, y = coordinate(random) * 1e-15;
    invert(x, y);
    points.push_back({x, y});
  }
  return points;
}

TEST(Lanes, EveryKernelEndsEachPixelAsThePixelLoop) {
  const auto points = startpoints();
  // Counts that leave partial vectors and idle slots at the end.
  for (int count : {int(points.size()), 1, 3, 5, 37}) {
    const int size = render::padded(count);
    std::vector<double> startx(size_t(size), 0.0), starty(size_t(size), 0.0);
    for (int i = 0; i < count; ++i) std::tie(startx[size_t(i)], starty[size_t(i)]) = points[size_t(i)];
    for (const auto& [name, kernels] : runnablekernels()) {
      eachformula(render::catalogueformulas{}, [&]<class F>() {
        std::vector<int> step(size_t(size), -1);
        std::vector<double> lastx(static_cast<size_t>(size)), lasty(static_cast<size_t>(size));
        (*kernels)[size_t(render::choiceof<F> - 1)](startx.data(), starty.data(), count,
                                                      step.data(), lastx.data(), lasty.data());
        int wrong = 0;
        for (int i = 0; i < count; ++i) {
          const render::PIXEL pixel = render::iterate<F>(startx[size_t(i)], starty[size_t(i)]);
          // A NaN's sign and payload are not part of the outcome; its
          // being a NaN is.
          auto agrees = [](double a, double b) { return same(a, b) || (std::isnan(a) && std::isnan(b)); };
          if ((pixel.step != step[size_t(i)] || !agrees(pixel.x, lastx[size_t(i)]) ||
               !agrees(pixel.y, lasty[size_t(i)])) &&
              ++wrong <= 3)
            ADD_FAILURE() << name << " " << formula(render::choiceof<F>).name << " from ("
                          << startx[size_t(i)] << ", " << starty[size_t(i)] << "): step "
                          << step[size_t(i)] << " at (" << lastx[size_t(i)] << ", "
                          << lasty[size_t(i)] << "), the loop gives " << pixel.step << " at ("
                          << pixel.x << ", " << pixel.y << ")";
        }
        EXPECT_EQ(wrong, 0) << name << " " << formula(render::choiceof<F>).name;
      });
    }
  }
}

// A start point whose first update lands on (256, 256) to within the
// convergence tolerance, so that it stops with step 0: the update solved
// for that target by a few Newton steps on a difference Jacobian.
template <class F>
std::pair<double, double> firststepconverges() {
  double x = 384, y = 384;
  for (int k = 0; k < 40; ++k) {
    auto at = [](double px, double py) {
      F::update(px, py);
      return std::pair{px - 256.0, py - 256.0};
    };
    const auto [fx, fy] = at(x, y);
    const double h = 1e-4;
    const auto [ax, ay] = at(x + h, y);
    const auto [bx, by] = at(x, y + h);
    const double j11 = (ax - fx) / h, j21 = (ay - fy) / h, j12 = (bx - fx) / h, j22 = (by - fy) / h;
    const double det = j11 * j22 - j12 * j21;
    x -= (j22 * fx - j12 * fy) / det;
    y -= (j11 * fy - j21 * fx) / det;
  }
  return {x, y};
}

TEST(Lanes, RefilledLanesEndAsThePixelLoop) {
  // Columns built of pixels that stop at once (step 0), at the second
  // update (the origin, a fixed point: step 1), never (a NaN: 256 steps)
  // and ordinary ones, in runs and mixtures, shorter and longer than the
  // vectors in flight: every lane is emptied and refilled at every moment
  // of its neighbours' lives.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  eachformula(render::formulalist<render::standard<3>, render::standard<9>, render::firstvariation<5>,
                                  render::bonus<8>>{},
              [&]<class F>() {
    const auto atonce = firststepconverges<F>();
    const std::pair<double, double> kinds[] = {atonce, {0.0, 0.0}, {nan, nan}, {0.9, 0.4}, {-0.3, 1.1}};
    if (std::is_same_v<F, render::standard<3>>) {
      ASSERT_EQ(render::iterate<F>(atonce.first, atonce.second).step, 0);
      ASSERT_EQ(render::iterate<F>(0.0, 0.0).step, 1);
      ASSERT_EQ(render::iterate<F>(nan, nan).step, 256);
    }
    // Patterns of kinds, by index into `kinds`, repeated to each length.
    const std::vector<std::vector<int>> patterns = {
        {0}, {1}, {2}, {0, 2}, {2, 0, 0, 0}, {1, 1, 1, 2, 3}, {2, 2, 2, 0}, {3, 4, 0, 1, 2, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}};
    for (const auto& pattern : patterns)
      for (int count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 101}) {
        const int size = render::padded(count);
        std::vector<double> startx(size_t(size), 0.0), starty(size_t(size), 0.0);
        for (int i = 0; i < count; ++i)
          std::tie(startx[size_t(i)], starty[size_t(i)]) = kinds[pattern[size_t(i) % pattern.size()]];
        for (const auto& [name, kernels] : runnablekernels()) {
          std::vector<int> step(size_t(size), -1);
          std::vector<double> lastx(static_cast<size_t>(size)), lasty(static_cast<size_t>(size));
          (*kernels)[size_t(render::choiceof<F> - 1)](startx.data(), starty.data(), count, step.data(),
                                                        lastx.data(), lasty.data());
          int wrong = 0;
          for (int i = 0; i < count; ++i) {
            const render::PIXEL pixel = render::iterate<F>(startx[size_t(i)], starty[size_t(i)]);
            auto agrees = [](double a, double b) { return same(a, b) || (std::isnan(a) && std::isnan(b)); };
            wrong += pixel.step != step[size_t(i)] || !agrees(pixel.x, lastx[size_t(i)]) ||
                     !agrees(pixel.y, lasty[size_t(i)]);
          }
          EXPECT_EQ(wrong, 0) << name << " " << formula(render::choiceof<F>).name << " count " << count
                              << " pattern of " << pattern.size();
        }
      }
  });
}

// ---- Whole pictures -------------------------------------------------------------------

struct VIEW {
  double xcorner, xside, ycorner, yside;
};

// clang-format off
const VIEW views[] = {
  {-1.6,   3.2,  -1.2,   2.4},    // the standard default
  {-3.2,   6.4,  -2.4,   4.8},    // the variations' default
  {-0.8,   1.6,  -0.6,   1.2},    // the bonus default
  { 1.6,  -3.2,   1.2,  -2.4},    // both sides negative
  { 0.3,   0,    -1.2,   2.4},    // a zero width
  {-1.6,   3.2,  -1.0,   2.0},    // the origin a pixel of its own (at 32 x 20)
  {-1e-9,  2e-9, -1e-9,  2e-9},   // a tiny window round the origin: inverted, far out
};
// clang-format on

PICTURE pictureof(int choice, const VIEW& view, int columns, int rows, bool inversion, bool level) {
  return formulapicture(choice, view.xcorner, view.xside, view.ycorner, view.yside, columns, rows,
                        inversion, level, true);
}

// The screen after `draw` on a 320 x 200 screen filled with 120.
std::vector<uint8_t> screenafter(Session& session, const std::function<void()>& draw) {
  state = STATE{};
  session.run([&] {
    setmode(0x13);
    cls(fill);
    draw();
    return 0;
  });
  std::vector<uint8_t> pixels(320 * 200);
  session.machine().copy_video(0, 320 * 200, pixels.data());
  return pixels;
}

std::vector<uint8_t> plainscreen(const PICTURE& picture) {
  Session session;
  return screenafter(session, [&] { drawpictureplain(picture); });
}

std::vector<uint8_t> fastscreen(const PICTURE& picture, int threads, LANES lanes, int* tests = nullptr) {
  Session session;
  setrenderthreads(threads);
  setrenderlanes(lanes);
  auto pixels = screenafter(session, [&] { drawpicture(picture); });
  setrenderthreads(0);
  setrenderlanes(LANES::best);
  if (tests != nullptr) *tests = session.key_tests();
  return pixels;
}

int differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

class EveryFormula : public testing::TestWithParam<int> {};

TEST_P(EveryFormula, FastPicturesMatchThePlainOnes) {
  const int choice = GetParam();
  constexpr int columns = 32, rows = 20;
  for (const VIEW& view : views)
    for (bool inversion : {false, true})
      for (bool level : {false, true}) {
        const PICTURE picture = pictureof(choice, view, columns, rows, inversion, level);
        const auto plain = plainscreen(picture);
        for (auto [threads, lanes] : {std::pair{1, LANES::best}, {1, LANES::sse2}, {3, LANES::best},
                                      {4, LANES::sse2}}) {
          int tests = 0;
          const auto fast = fastscreen(picture, threads, lanes, &tests);
          EXPECT_EQ(differences(plain, fast), 0)
              << "window " << view.xcorner << ", " << view.xside << ", " << view.ycorner << ", "
              << view.yside << (inversion ? " inverted" : "") << (level ? " level" : "")
              << " threads " << threads << (lanes == LANES::sse2 ? " sse2" : "");
          EXPECT_EQ(tests, columns);
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Renderers, EveryFormula, testing::Range(1, formula_count + 1),
                         [](const auto& info) { return std::string(1, formula(info.param).letter); });

TEST(FastPicture, AnyShapeAndAnyThreadCount) {
  // Rows that fill no whole vector, a single column, a single row, the
  // whole 320 x 200 screen.
  const struct {
    int columns, rows;
  } shapes[] = {{1, 37}, {13, 1}, {7, 3}, {320, 200}};
  for (const auto& shape : shapes) {
    const PICTURE picture = pictureof(1, views[0], shape.columns, shape.rows, false, true);
    const auto plain = plainscreen(picture);
    for (int threads : {1, 2, 5, 16}) {
      int tests = 0;
      EXPECT_EQ(differences(plain, fastscreen(picture, threads, LANES::best, &tests)), 0)
          << shape.columns << " x " << shape.rows << " on " << threads << " threads";
      EXPECT_EQ(tests, shape.columns);
    }
  }
}

TEST(FastPicture, PicturesInARowShareNoStaleStarts) {
  // One thread keeps its rows' starts from picture to picture. Pictures of
  // the same rows' spacing and corner but more rows than the last, the
  // inversion between them, must each come out as drawn alone.
  PICTURE tallelsewhere = pictureof(1, views[1], 16, 40, false, false);
  PICTURE shorter = pictureof(1, views[0], 16, 20, false, false);
  PICTURE taller = shorter;
  taller.rows = 40;
  PICTURE inverted = taller;
  inverted.inversion = true;
  for (const PICTURE* picture : {&tallelsewhere, &shorter, &taller, &inverted, &taller}) {
    const auto plain = plainscreen(*picture);
    EXPECT_EQ(differences(plain, fastscreen(*picture, 1, LANES::best)), 0)
        << picture->rows << " rows" << (picture->inversion ? " inverted" : "");
  }
}

TEST(FastPicture, ColourRulesOfTheirOwn) {
  // The intro's kind of picture: its own steps and start, its own colours,
  // no key test at all.
  PICTURE picture{2, -4.0, 0.025, -4.0, 0.04, 320, 200, false,
                  [](int step, double x, double y) {
                    return std::fabs(y) > std::fabs(x) ? 0 : step % 45 + 90;
                  },
                  false};
  const auto plain = plainscreen(picture);
  for (int threads : {1, 4}) {
    int tests = -1;
    EXPECT_EQ(differences(plain, fastscreen(picture, threads, LANES::best, &tests)), 0);
    EXPECT_EQ(tests, 0);
  }
}

TEST(FastPicture, KeyDuringTheFirstColumnStopsAfterIt) {
  const PICTURE picture = pictureof(7, views[0], 320, 200, false, false);
  const auto plain = plainscreen(picture);
  for (int threads : {1, 2, 8}) {
    Session session;
    session.key_at_test(1, 'k');
    setrenderthreads(threads);
    bool waiting = false;
    const auto pixels = screenafter(session, [&] {
      drawpicture(picture);
      waiting = session.machine().key_waiting();
    });
    setrenderthreads(0);
    EXPECT_TRUE(waiting) << threads;
    EXPECT_EQ(session.key_tests(), 1) << threads;
    int wrong = 0;
    for (int row = 0; row < 200; ++row)
      for (int col = 0; col < 320; ++col) {
        const size_t at = size_t(row) * 320 + size_t(col);
        const uint8_t expected = col == 0 ? plain[at] : fill;
        wrong += pixels[at] != expected;
      }
    EXPECT_EQ(wrong, 0) << threads << " threads";
  }
}

TEST(FastPicture, KeyAfterSomeColumnsAndThenAnotherPicture) {
  const PICTURE stopped = pictureof(24, views[2], 320, 200, true, true);
  const PICTURE whole = pictureof(1, views[0], 320, 200, false, true);
  const auto plainstopped = plainscreen(stopped);
  const auto plainwhole = plainscreen(whole);
  Session session;
  session.key_at_test(40, 'k');
  setrenderthreads(6);
  std::vector<uint8_t> first(320 * 200);
  const auto second = screenafter(session, [&] {
    drawpicture(stopped);
    session.machine().copy_video(0, 320 * 200, first.data());
    pc::getch();
    // The workers dropped what they had computed past the stop; the next
    // picture is whole and its own.
    drawpicture(whole);
  });
  setrenderthreads(0);
  EXPECT_EQ(session.key_tests(), 40 + 320);
  int wrong = 0;
  for (int row = 0; row < 200; ++row)
    for (int col = 0; col < 320; ++col) {
      const size_t at = size_t(row) * 320 + size_t(col);
      wrong += first[at] != (col < 40 ? plainstopped[at] : fill);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(differences(second, plainwhole), 0);
}

TEST(FastPicture, RenderersGoThroughItWithTheirWindowAndTune) {
  // The renderer of formula g at 320 x 200, against the plain procedure
  // with the same mapping of its window.
  const PICTURE picture = pictureof(7, views[0], 320, 200, true, true);
  const auto plain = plainscreen(picture);
  Session session;
  setrenderthreads(3);
  const auto pixels = screenafter(session, [] {
    state.invflag = 1;
    state.colorflag = 2;
    compninth(-1.6, 3.2, -1.2, 2.4);
  });
  setrenderthreads(0);
  EXPECT_EQ(differences(pixels, plain), 0);
  ASSERT_EQ(session.tones().size(), 4u);
  EXPECT_EQ(session.machine().speaker_hz, 0);
}

}  // namespace
