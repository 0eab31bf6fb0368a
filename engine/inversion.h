// SPDX-License-Identifier: GPL-3.0-or-later
// The inversion mapping, which a picture may apply to each start point
// before its iteration.
#pragma once

namespace engine {

// Moves the point (x, y) to distance 1/|z| from the origin.
void invert(double& x, double& y);

}  // namespace engine
