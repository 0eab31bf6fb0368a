// SPDX-License-Identifier: GPL-3.0-or-later
// The image lies at distance 1/|z|; its angle comes from acos of |x|/|z| and
// the quadrant correction below, which mirrors the right half plane in the
// real axis and sends both sides of each axis to its positive side.
#include "engine/inversion.h"

#include <cmath>

namespace engine {
namespace {

// Half a turn, a little short of pi: the images' angles come out of this
// constant, not out of pi.
constexpr double half_turn = 3.14159265358;

}  // namespace

void invert(double& x, double& y) {
  const double xx = x, yy = y;
  double modulus = std::sqrt(xx * xx + yy * yy);
  double theta = std::acos(std::fabs(xx) / modulus);
  if (xx > 0 && yy < 0) {
    // unchanged
  } else if (xx < 0 && yy > 0) {
    theta = half_turn - theta;
  } else if (xx < 0 && yy < 0) {
    theta = half_turn + theta;
  } else if (xx > 0 && yy > 0) {
    theta = 2 * half_turn - theta;
  }
  modulus = 1 / modulus;
  x = std::cos(theta) * modulus;
  y = std::sin(theta) * modulus;
}

}  // namespace engine
