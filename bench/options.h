// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmark programs share: their own options, taken out of the
// command line before Google Benchmark reads it, and the counters of a
// picture's speed.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/picture.h"

// The value of --`name`=N, `fallback` when it is not given; the option is
// removed from argv.
inline int take_option(int& argc, char** argv, const char* name, int fallback) {
  const std::string prefix = std::string("--") + name + "=";
  int value = fallback;
  int kept = 0;
  for (int k = 0; k < argc; ++k) {
    if (std::strncmp(argv[k], prefix.c_str(), prefix.size()) == 0)
      value = std::atoi(argv[k] + prefix.size());
    else
      argv[kept++] = argv[k];
  }
  argc = kept;
  return value;
}

// pixels_per_second over the benchmark's wall time, and the threads that
// computed (0 standing for the renderer's default).
inline void count_pixels(benchmark::State& bench, double pixels_per_iteration, int threads) {
  bench.counters["pixels_per_second"] = benchmark::Counter(
      pixels_per_iteration * double(bench.iterations()), benchmark::Counter::kIsRate);
  bench.counters["threads"] = engine::computing_threads(threads);
}
