// The lane kernels of each instruction set, one per formula.
#pragma once

#include <array>

// Iterates `count` pixels of one formula from their start points; leaves
// each pixel's step count and last point. Every array holds `count` rounded
// up to render::lane_padding entries.
using LANEKERNEL = void (*)(const double* startx, const double* starty, int count, int* step,
                            double* lastx, double* lasty);

// Indexed by formula number - 1.
using KERNELS = std::array<LANEKERNEL, 24>;

// Null where the build has no such unit. avx2kernels may be called only on
// a CPU with AVX2.
const KERNELS* sse2kernels();
const KERNELS* avx2kernels();
