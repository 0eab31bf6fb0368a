// SPDX-License-Identifier: GPL-3.0-or-later
// How many threads compute a picture of vortalis-render.
#pragma once

#include <cstdint>

// Pictures of fewer pixels are computed on the calling thread alone: a
// 128 x 128 picture of formula a takes about as long as starting a worker.
inline constexpr int least_shared_pixels = 128 * 128;

// The threads that compute a picture of width x height pixels, as
// engine::Picture counts them: `requested` (--threads) when it is given,
// else the renderer's own choice (0), but for a picture too small to share
// out, which the calling thread computes sooner alone than workers could be
// started for it.
constexpr int picture_threads(int requested, int width, int height) {
  if (requested != 0) return requested;
  return int64_t{width} * height < least_shared_pixels ? 1 : 0;
}
