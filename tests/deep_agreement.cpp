// SPDX-License-Identifier: GPL-3.0-or-later
// deep-agreement: how well each number type draws deep pictures, measured
// against MPFR at 400 bits (tests/mpfr_pictures.h). For each formula named,
// points of its basin boundaries are found by bisection between
// neighbouring pixels of different colours; windows centred on each point,
// of sides from 1e-10 down to 1e-50, are drawn in doubles (as today), in
// two, three and four doubles and in MPFR, and the share of pixels that
// agree with MPFR is printed for each, with the window's resolution: its
// pixel over its largest coordinate, as a power of two.
//
//   deep-agreement [--inverted] [--size COLUMNSxROWS] [--points N] LETTERS
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/bigfloat_decimal.h"
#include "engine/formulas.h"
#include "engine/inversion.h"
#include "engine/pixel.h"
#include "engine/wide.h"
#include "engine/wide_pixel.h"
#include "tests/mpfr_pictures.h"

namespace {

using engine::Expansion;
using engine::QuadDouble;

struct Settings {
  bool inversion = false;
  int columns = 40, rows = 30, points = 3;
};

// A formula's pixels in each number type: the colours of the standard
// scheme and of level decomposition, column after column.
using TypeColors = reference::Colors;

template <int n>
Expansion<double, n> wide_of(const std::string& decimal) {
  return engine::read_bigfloat(decimal).value.to_expansion<n>();
}

template <class F, int n>
TypeColors wide_picture(const reference::Window& w, int columns, int rows, bool inversion) {
  using Wide = Expansion<double, n>;
  const Wide deltax = wide_of<n>(w.xside) / double(columns);
  const Wide deltay = wide_of<n>(w.yside) / double(rows);
  const Wide xcorner = wide_of<n>(w.xcorner), ycorner = wide_of<n>(w.ycorner);
  TypeColors colors;
  for (int col = 0; col < columns; ++col)
    for (int row = 0; row < rows; ++row) {
      Wide x = double(col) * deltax + xcorner, y = double(row) * deltay + ycorner;
      if (inversion) engine::invert(x, y);
      const engine::WidePixel<n> p = engine::iterate<F>(x, y);
      colors.standard.push_back(engine::formula_color<F, false>(p.step, p.x, p.y));
      colors.level.push_back(engine::formula_color<F, true>(p.step, p.x, p.y));
    }
  return colors;
}

// Today's picture: the window as doubles, every pixel as the plain
// procedure computes it.
template <class F>
TypeColors double_picture(const reference::Window& w, int columns, int rows, bool inversion) {
  const double xcorner = wide_of<2>(w.xcorner).part[0], ycorner = wide_of<2>(w.ycorner).part[0];
  const double deltax = wide_of<2>(w.xside).part[0] / columns;
  const double deltay = wide_of<2>(w.yside).part[0] / rows;
  TypeColors colors;
  for (int col = 0; col < columns; ++col)
    for (int row = 0; row < rows; ++row) {
      double x = col * deltax + xcorner, y = row * deltay + ycorner;
      if (inversion) engine::invert(x, y);
      const engine::Pixel p = engine::iterate<F>(x, y);
      colors.standard.push_back(engine::formula_color<F, false>(p.step, p.x, p.y));
      colors.level.push_back(engine::formula_color<F, true>(p.step, p.x, p.y));
    }
  return colors;
}

// The basin of one start point in four doubles: the sector of the plane,
// of the n sectors about the roots of unity, where its point ends, or -1
// where it does not converge.
template <class F>
int basin(const QuadDouble& x0, const QuadDouble& y0, bool inversion) {
  QuadDouble x = x0, y = y0;
  if (inversion) engine::invert(x, y);
  const engine::WidePixel<4> p = engine::iterate<F>(x, y);
  if (p.step == engine::step_limit) return -1;
  const double sector = 2 * M_PI / F::order;
  return int(std::floor((std::atan2(p.y.part[0], p.x.part[0]) + sector / 2) / sector + F::order)) %
         F::order;
}

struct Point {
  QuadDouble x, y;
};

// The canonical four parts of a four-double value.
QuadDouble exactly(const QuadDouble& v) { return engine::BigFloat(v).to_expansion<4>(); }

std::string text_of(const QuadDouble& v) { return engine::decimal_text(engine::BigFloat(v)); }

// Points of the basin boundaries of the default window's picture: between
// each of `count` pairs of neighbouring pixels whose points end in
// different basins, spread over the picture and off the axes (the rows lie
// a third of a pixel below the default window's), bisected to 1e-60.
template <class F>
std::vector<Point> boundary_points(int count, bool inversion) {
  const engine::Window w = engine::default_window(engine::default_group(engine::choice_of<F>));
  constexpr int columns = 64, rows = 48;
  const double deltax = w.xside / columns, deltay = w.yside / rows;
  auto x_of = [&](int col) { return QuadDouble(col * deltax + w.xcorner); };
  auto y_of = [&](int row) { return QuadDouble((row + 1.0 / 3) * deltay + w.ycorner); };
  std::vector<std::pair<int, int>> pairs;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col + 1 < columns; ++col)
      if (basin<F>(x_of(col), y_of(row), inversion) !=
          basin<F>(x_of(col + 1), y_of(row), inversion))
        pairs.push_back({col, row});
  std::vector<Point> points;
  for (int k = 0; k < count && !pairs.empty(); ++k) {
    const auto [col, row] = pairs[(pairs.size() * size_t(2 * k + 1)) / size_t(2 * count)];
    QuadDouble left = x_of(col), right = x_of(col + 1);
    const QuadDouble y = y_of(row);
    const int left_basin = basin<F>(left, y, inversion);
    for (int step = 0; step < 200; ++step) {
      const QuadDouble middle = (left + right) * 0.5;
      (basin<F>(middle, y, inversion) == left_basin ? left : right) = middle;
    }
    points.push_back({exactly(left), exactly(y)});
  }
  return points;
}

double agreement(const std::vector<int>& a, const std::vector<int>& b) {
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i) same += (a[i] & 255) == (b[i] & 255);
  return 100.0 * double(same) / double(a.size());
}

struct Measurer {
  using Points = std::vector<Point> (*)(int, bool);
  using Picture = TypeColors (*)(const reference::Window&, int, int, bool);
  Points points;
  Picture doubles, two, three, four;
};

template <class... F>
std::vector<Measurer> measurers(engine::FormulaList<F...>) {
  return {{&boundary_points<F>, &double_picture<F>, &wide_picture<F, 2>, &wide_picture<F, 3>,
           &wide_picture<F, 4>}...};
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::string letters;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--inverted") == 0)
      settings.inversion = true;
    else if (std::strcmp(argv[k], "--size") == 0 && k + 1 < argc)
      std::sscanf(argv[++k], "%dx%d", &settings.columns, &settings.rows);
    else if (std::strcmp(argv[k], "--points") == 0 && k + 1 < argc)
      settings.points = std::atoi(argv[++k]);
    else
      letters = argv[k];
  }
  if (letters.empty()) {
    std::fputs("usage: deep-agreement [--inverted] [--size CxR] [--points N] LETTERS\n", stderr);
    return 2;
  }
  const std::vector<Measurer> all = measurers(engine::CatalogueFormulas{});
  const double sides[] = {1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-16, 1e-18,
                          1e-20, 1e-22, 1e-24, 1e-26, 1e-28, 1e-30, 1e-33,
                          1e-36, 1e-39, 1e-42, 1e-45, 1e-48, 1e-51, 1e-54};
  struct Job {
    char letter;
    int point;
    Point at;
    double side;
  };
  std::vector<Job> jobs;
  for (char letter : letters) {
    const Measurer& m = all[size_t(letter - 'a')];
    const std::vector<Point> points = m.points(settings.points, settings.inversion);
    for (size_t p = 0; p < points.size(); ++p) {
      std::printf("# %c point %zu: %s %s\n", letter, p, text_of(points[p].x).c_str(),
                  text_of(points[p].y).c_str());
      for (double side : sides) jobs.push_back({letter, int(p), points[p], side});
    }
  }
  std::printf("formula point side log2(pixel/size) doubles two three four (standard; level)\n");
  std::mutex print_lock;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t j; (j = next++) < jobs.size();) {
      const Job& job = jobs[j];
      const Measurer& m = all[size_t(job.letter - 'a')];
      const QuadDouble side(job.side), height = QuadDouble(job.side) * 0.75;
      const reference::Window w{text_of(job.at.x - side * 0.5), text_of(side),
                                text_of(job.at.y - height * 0.5), text_of(height)};
      const double size = std::max({std::fabs(job.at.x.part[0]), std::fabs(job.at.y.part[0])});
      const double resolution = std::log2(job.side / settings.columns / size);
      const reference::Colors exact =
          reference::picture(job.letter, w, settings.columns, settings.rows, settings.inversion);
      const TypeColors types[] = {m.doubles(w, settings.columns, settings.rows, settings.inversion),
                                  m.two(w, settings.columns, settings.rows, settings.inversion),
                                  m.three(w, settings.columns, settings.rows, settings.inversion),
                                  m.four(w, settings.columns, settings.rows, settings.inversion)};
      std::lock_guard guard(print_lock);
      std::printf("%c %d %.0e %6.1f", job.letter, job.point, job.side, resolution);
      for (const TypeColors& t : types)
        std::printf(" %6.2f", agreement(t.standard, exact.standard));
      std::printf(" ;");
      for (const TypeColors& t : types) std::printf(" %6.2f", agreement(t.level, exact.level));
      std::printf("\n");
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency() - 2); ++k)
    threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  return 0;
}
