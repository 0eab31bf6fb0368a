// SPDX-License-Identifier: GPL-3.0-or-later
// Whole pictures of all 24 formulas, drawn as the program draws them (on
// the worker threads and the vector lanes), against a second, deliberately
// naive transcription of their arithmetic: every polynomial typed out term
// by term as the formula tables read, every pixel computed on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/catalogue.h"
#include "engine/picture.h"

namespace {

// c · x^i · y^j, multiplied from the left: coefficient, x factors, y factors.
// A coefficient of 1 multiplies exactly, so it stands for "no coefficient".
double t(double c, int i, int j, double x, double y) {
  // The order of the products matters, because each one rounds. t(3.0, 2, 1, x, y) is ((3 * x) *
  // x) * y, and regrouping it could change the last bits and, after many steps, the step count of
  // a pixel.
  double p = c;
  for (int k = 0; k < i; ++k) p = p * x;
  for (int k = 0; k < j; ++k) p = p * y;
  return p;
}

// Keeps the divisions that follow away from zero. The replacement is positive whatever the sign of
// d, so -1e-6 becomes 5e-05. A NaN fails the comparison and passes through.
double floored(double d) { return std::fabs(d) < 5e-05 ? 5e-05 : d; }

// n - 1 factors of sqsum from the left, then times n.
double common_denom(int n, double x, double y) {
  // The result is n * (x^2 + y^2)^(n-1). For n = 4 the loop runs twice, giving sqsum * sqsum *
  // sqsum * 4.
  double sqsum = x * x + y * y;
  double d = sqsum;
  for (int k = 2; k < n; ++k) d = d * sqsum;
  return floored(d * n);
}

// clang-format off
void standard(int n, double& x, double& y) {
  // Indexed by the order, so the first three entries are fillers. The values stand for (n-1)/n,
  // but with a limited number of digits that differs from table to table (0.833333 here, 0.8333333
  // in first_variation). The digits take part in the result, so don't unify or extend them.
  static const double c[] = {0, 0, 0, 0.66666667, 0.75, 0.8, 0.833333, 0.85714285, 0.875, 0.88888888};
  double P = 0, Q = 0;
  switch (n) {
    // P and Q are the real and imaginary parts of (x + iy)^(n-1). With the denominator they give a
    // Newton step for z^n = 1. For n = 3 at (1, 0), P = 1, Q = 0 and denom = 3, so x becomes 1/3 +
    // 0.66666667, about 1, and the root stays where it is.
    case 3: P = t(1, 2, 0, x, y) - t(1, 0, 2, x, y); Q = t(2.0, 1, 1, x, y); break;
    case 4: P = t(1, 3, 0, x, y) - t(3.0, 1, 2, x, y); Q = t(3.0, 2, 1, x, y) - t(1, 0, 3, x, y); break;
    case 5:
      P = t(1, 4, 0, x, y) - t(6.0, 2, 2, x, y) + t(1, 0, 4, x, y);
      Q = t(4.0, 3, 1, x, y) - t(4.0, 1, 3, x, y);
      break;
    case 6:
      P = t(1, 5, 0, x, y) - t(10.0, 3, 2, x, y) + t(5.0, 1, 4, x, y);
      Q = t(5.0, 4, 1, x, y) - t(10.0, 2, 3, x, y) + t(1, 0, 5, x, y);
      break;
    case 7:
      P = t(1, 6, 0, x, y) - t(15.0, 4, 2, x, y) + t(15.0, 2, 4, x, y) - t(1, 0, 6, x, y);
      Q = t(6.0, 5, 1, x, y) - t(20.0, 3, 3, x, y) + t(6.0, 1, 5, x, y);
      break;
    case 8:
      P = t(1, 7, 0, x, y) - t(21.0, 5, 2, x, y) + t(35.0, 3, 4, x, y) - t(7.0, 1, 6, x, y);
      Q = t(7.0, 6, 1, x, y) - t(35.0, 4, 3, x, y) + t(21.0, 2, 5, x, y) - t(1, 0, 7, x, y);
      break;
    case 9:
      P = t(1, 8, 0, x, y) - t(28.0, 6, 2, x, y) + t(70.0, 4, 4, x, y) - t(28.0, 2, 6, x, y) +
          t(1, 0, 8, x, y);
      Q = (t(1, 7, 1, x, y) - t(7.0, 5, 3, x, y) + t(7.0, 3, 5, x, y) - t(1, 1, 7, x, y)) * 8.0;
      break;
  }
  double denom = common_denom(n, x, y);
  double ytemp = c[n] * y - Q / denom;
  x = P / denom + c[n] * x;
  y = ytemp;
}

// The sums of (x + y)^(n-1) with every sign a plus: even terms A, odd terms B.
void plus_sums(int n, double x, double y, double& A, double& B) {
  // Only orders 3 to 9 set A and B; for any other order they stay as the caller left them, which
  // here is uninitialised.
  switch (n) {
    case 3: A = x * x + y * y; B = t(2.0, 1, 1, x, y); break;
    case 4: A = t(1, 3, 0, x, y) + t(3.0, 1, 2, x, y); B = t(3.0, 2, 1, x, y) + t(1, 0, 3, x, y); break;
    case 5:
      A = t(1, 4, 0, x, y) + t(6.0, 2, 2, x, y) + t(1, 0, 4, x, y);
      B = t(4.0, 3, 1, x, y) + t(4.0, 1, 3, x, y);
      break;
    case 6:
      A = t(1, 5, 0, x, y) + t(10.0, 3, 2, x, y) + t(5.0, 1, 4, x, y);
      B = t(5.0, 4, 1, x, y) + t(10.0, 2, 3, x, y) + t(1, 0, 5, x, y);
      break;
    case 7:
      A = t(1, 6, 0, x, y) + t(15.0, 4, 2, x, y) + t(15.0, 2, 4, x, y) + t(1, 0, 6, x, y);
      B = t(6.0, 5, 1, x, y) + t(20.0, 3, 3, x, y) + t(6.0, 1, 5, x, y);
      break;
    case 8:
      A = t(1, 7, 0, x, y) + t(21.0, 5, 2, x, y) + t(35.0, 3, 4, x, y) + t(7.0, 1, 6, x, y);
      B = t(7.0, 6, 1, x, y) + t(35.0, 4, 3, x, y) + t(21.0, 2, 5, x, y) + t(1, 0, 7, x, y);
      break;
    case 9:
      A = t(1, 8, 0, x, y) + t(28.0, 6, 2, x, y) + t(70.0, 4, 4, x, y) + t(28.0, 2, 6, x, y) +
          t(1, 0, 8, x, y);
      // The binomial 8 of every odd term is applied to the whole sum.
      B = t(1, 7, 1, x, y) + t(7.0, 5, 3, x, y) + t(7.0, 3, 5, x, y) + t(1, 1, 7, x, y);
      break;
  }
}

void first_variation(int n, double& x, double& y) {
  static const double c[] = {0, 0, 0, 0.666667, 0.75f, 0.8, 0.8333333, 0.85714285, 0.875f, 0.88888888};
  double A, B;
  plus_sums(n, x, y, A, B);
  // Unlike the other families, this one divides by the sums themselves, each with its own floor.
  // Both denominators are taken from the old point before y or x changes.
  double xdenom = floored(A * n);
  // Order 9 multiplies by 72 = 8 * 9 because plus_sums leaves the factor 8 out of B. Order 3 needs
  // 2xy * 3, written as the single term 6xy, which can round differently from B * n.
  double ydenom = n == 3 ? floored(t(6.0, 1, 1, x, y)) : n == 9 ? floored(B * 72.0) : floored(B * n);
  y = c[n] * y + 1 / ydenom;
  x = c[n] * x + 1 / xdenom;
}

void second_variation(int n, double& x, double& y) {
  static const double c[] = {0, 0, 0, 0.66666667, 0.75f, 0.8, 0.833333, 0.85714285, 0.875f, 0.88888888};
  double A, B;
  plus_sums(n, x, y, A, B);
  // Puts back the factor 8 that plus_sums leaves out for order 9, before B is used below.
  if (n == 9) B = B * 8.0;
  double denom = common_denom(n, x, y);
  // The parity of the order decides the sign of B: odd orders add it, even orders subtract it. The
  // operands are also written in a different order in the two cases.
  double ytemp = n % 2 == 1 ? B / denom + c[n] * y : c[n] * y - B / denom;
  x = A / denom + c[n] * x;
  y = ytemp;
}

void bonus(int n, double& x, double& y) {
  // Has values for orders 4, 6 and 8 alone and ends at index 8, so no higher order may come here.
  // These even orders add B, where second_variation subtracts it.
  static const double c[] = {0, 0, 0, 0, 0.75, 0, 0.833333, 0, 0.875};
  double A, B;
  plus_sums(n, x, y, A, B);
  double denom = common_denom(n, x, y);
  double ytemp = B / denom + c[n] * y;
  x = A / denom + c[n] * x;
  y = ytemp;
}
// clang-format on

void reference_invert(double& x, double& y) {
  // Replaces the distance from the origin by its reciprocal and picks a new angle by quadrant: (3,
  // 4) has modulus 5 and goes to (0.12, -0.16), while (-3, 4) goes to (-0.12, 0.16). The origin
  // gives 0 / 0, hence NaN, and reference_pixel then marks the pixel as not finite.
  double xx = x, yy = y;
  double modulus = std::sqrt(xx * xx + yy * yy);
  double theta = std::acos(std::fabs(xx) / modulus);
  if (xx > 0 && yy < 0) {
  } else if (xx < 0 && yy > 0) {
    theta = 3.14159265358 - theta;
  } else if (xx < 0 && yy < 0) {
    theta = 3.14159265358 + theta;
  } else if (xx > 0 && yy > 0) {
    theta = 2 * 3.14159265358 - theta;
  }
  modulus = 1 / modulus;
  x = std::cos(theta) * modulus;
  y = std::sin(theta) * modulus;
}

// True for v strictly between 0 and 3.14159, so a coordinate of exactly 0 is in no box.
bool inbox(double v) { return v / 6.28318 < 0.5 && v / 6.28318 > 0; }

// The columns of the table are the quadrants (+,+), (+,-), (-,+) and (-,-). At most one condition
// holds, since v and -v can't both be in the box. Order 3 ending at (-0.5, 0.87) adds 70; a point
// on an axis or too far out adds nothing.
int level_offset(int order, double x, double y) {
  const int offsets[3][4] = {{135, 35, 70, 105}, {90, 0, 0, 90}, {48, 51, 22, 90}};
  const int* o = offsets[order == 3 ? 0 : order == 4 ? 1 : 2];
  int add = 0;
  if (inbox(x) && inbox(y)) add += o[0];
  if (inbox(x) && inbox(-y)) add += o[1];
  if (inbox(-x) && inbox(y)) add += o[2];
  if (inbox(-x) && inbox(-y)) add += o[3];
  return add;
}

struct Pixel {
  int color;
  bool finite;  // false where the arithmetic left the double range
};

// Repeats the formula until neither coordinate moves by 1e-10 or more, or 256 steps are done, then
// turns the step count and the final point into a colour.
Pixel reference_pixel(const engine::Formula& f, double x, double y, bool inverted, bool level) {
  if (inverted) reference_invert(x, y);
  // Once false it stays false, even if later steps return to finite values.
  bool finite = std::isfinite(x) && std::isfinite(y);
  // The previous point starts far from the roots, so that the first step isn't normally taken for
  // convergence.
  double xx = 256.0, yy = 256.0;
  int step = 0;
  while (step < 256) {
    switch (f.family) {
      case engine::Family::standard:
        standard(f.order, x, y);
        break;
      case engine::Family::first_variation:
        first_variation(f.order, x, y);
        break;
      case engine::Family::second_variation:
        second_variation(f.order, x, y);
        break;
      case engine::Family::bonus:
        bonus(f.order, x, y);
        break;
    }
    finite = finite && std::isfinite(x) && std::isfinite(y);
    // The step that detects convergence isn't counted. A start on the root (1, 0) of order 3 moves
    // once away from (256, 256), then settles, and gives 1. A NaN never satisfies the test, so
    // such a pixel runs to 256.
    if (std::fabs(xx - x) < 1e-10 && std::fabs(yy - y) < 1e-10) break;
    xx = x;
    yy = y;
    ++step;
  }
  int color = step;
  const bool banded = f.family == engine::Family::standard ||
                      f.family == engine::Family::second_variation ||
                      f.family == engine::Family::bonus;
  // Each root region has its own band of 45 colours. Step 7 ending at (-0.5, 0.87) gives 7 + 45 =
  // 52, and level decomposition adds 70 to make 122.
  if (banded && f.order == 3) color = x > 0 ? step % 45 : y > 0 ? step % 45 + 45 : step % 45 + 90;
  // Order 4 has just two bands, 0 to 44 and 90 to 134; equal magnitudes fall into the upper one.
  if (banded && f.order == 4) color = std::fabs(y) > std::fabs(x) ? step % 45 : step % 45 + 90;
  if (level) color += level_offset(f.order, x, y);
  return {color, finite};
}

struct View {
  const char* name;
  double xcorner, xside, ycorner, yside;  // NaN: the formula's default
};

// The size of mode 13h, and one small enough for the tests of a build for
// another processor, which run under an emulator.
struct Size {
  int columns, rows;
};
constexpr Size sizes[] = {{320, 200}, {32, 20}};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints the parameter, so
// it must stay in the namespace of Size.
void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << " x " << size.rows; }

// The colour values of the picture by draw_picture, column after column.
std::vector<int> drawn(const engine::Picture& picture) {
  // Full size from the start, so that the callback never resizes it and columns may arrive in any
  // order, each into its own range. With 200 rows, column 3 fills elements 600 to 799.
  std::vector<int> colors(size_t(picture.columns) * size_t(picture.rows));
  // Captures nothing; the vector reaches it through the context pointer.
  auto keep = [](void* context, int col, const int* column, int rows) {
    std::copy(column, column + rows,
              static_cast<std::vector<int>*>(context)->begin() + std::ptrdiff_t(col) * rows);
    return true;
  };
  engine::draw_picture(picture, {keep, &colors});
  return colors;
}

class Pictures : public ::testing::TestWithParam<std::tuple<int, Size>> {};

// Each formula and size is drawn 16 times: four views, each with and without inversion and level
// decomposition.
TEST_P(Pictures, EveryPixelAsTheFormulaReads) {
  const engine::Formula& f = engine::formula(std::get<0>(GetParam()));
  const Size size = std::get<1>(GetParam());
  const engine::Window home = engine::default_window(engine::default_group(f.choice));
  const View views[] = {
      {"default", home.xcorner, home.xside, home.ycorner, home.yside},
      {"mirrored", -home.xcorner, -home.xside, -home.ycorner, -home.yside},
      {"zero width", 0.3, 0.0, -1.0, 2.0},
      {"small, off the axes", 0.25, 0.125, 0.5, 0.09375},
  };
  for (const View& view : views) {
    for (bool inverted : {false, true}) {
      for (bool level : {false, true}) {
        const std::vector<int> colors = drawn(engine::formula_picture(
            f.choice, view.xcorner, view.xside, view.ycorner, view.yside, size.columns, size.rows,
            inverted, level ? engine::Scheme::level_decomposition : engine::Scheme::standard));
        // The step is the side divided by the pixel count, so the last column lies one step short
        // of the far edge. A negative side walks backwards, and a side of zero gives every column
        // the same x.
        const double deltax = view.xside / size.columns, deltay = view.yside / size.rows;
        // Mismatches are counted and only the first is described, so a broken formula gives one
        // message per picture instead of one per pixel.
        int differing = 0;
        std::string first;
        for (int col = 0; col < size.columns; ++col) {
          for (int row = 0; row < size.rows; ++row) {
            Pixel want = reference_pixel(f, col * deltax + view.xcorner,
                                         row * deltay + view.ycorner, inverted, level);
            // Outside the double range there is no meaningful colour to compare with.
            if (!want.finite) continue;
            const int got = colors[size_t(col) * size_t(size.rows) + size_t(row)];
            if (got != want.color && differing++ == 0)
              first = "(" + std::to_string(col) + ", " + std::to_string(row) +
                      "): " + std::to_string(got) + " instead of " + std::to_string(want.color);
          }
        }
        EXPECT_EQ(differing, 0) << f.letter << ", " << view.name << (inverted ? ", inverted" : "")
                                << (level ? ", level decomposition" : "") << "; first at " << first;
      }
    }
  }
}

// The end of Range is exclusive, hence the + 1.
INSTANTIATE_TEST_SUITE_P(AllFormulas, Pictures,
                         ::testing::Combine(::testing::Range(1, engine::formula_count + 1),
                                            ::testing::ValuesIn(sizes)),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the size
                           // is written 320x200 here, without the spaces of PrintTo.
                           const Size size = std::get<1>(info.param);
                           return std::string(1, engine::formula(std::get<0>(info.param)).letter) +
                                  "_" + std::to_string(size.columns) + "x" +
                                  std::to_string(size.rows);
                         });

}  // namespace
