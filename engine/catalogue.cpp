// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/catalogue.h"

#include <cmath>

namespace engine {

// The groups follow the families in catalogue order.
int default_group(int choice) {
  if (choice < 8) return 1;
  if (choice > 7 && choice < 22) return 2;
  return 3;
}

Window default_window(int group) {
  switch (group) {
    case 1:
      return {-1.6, 3.2, -1.2, 2.4};
    case 2:
      return {-3.2, 6.4, -2.4, 4.8};
    default:
      return {-0.8, 1.6, -0.6, 1.2};
  }
}

// Only the magnitude is tested, and the replacement does not follow the sign.
double limited(const Limit& limit, double value) {
  return std::fabs(value) > limit.bound ? limit.replacement : value;
}

}  // namespace engine
