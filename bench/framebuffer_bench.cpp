// SPDX-License-Identifier: GPL-3.0-or-later
// What committing a picture costs: every pixel of a 1280 x 1024 picture
// through plot, column by column as the renderers write them, and the fill
// that precedes each picture.
#include <benchmark/benchmark.h>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "platform/headless/session.h"

namespace {

pc::AdapterConfig geometry(uint16_t window_kb, uint16_t granularity_kb) {
  pc::AdapterConfig config;
  config.window_size_kb = window_kb;
  config.window_granularity_kb = granularity_kb;
  return config;
}

template <typename Body>
void in_mode_107h(benchmark::State& bench, Body body) {
  pc::headless::Session session(geometry(uint16_t(bench.range(0)), uint16_t(bench.range(1))));
  state = ProgramState{};
  session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = 0x107;
    setmode(0x107);
    for (auto _ : bench) body();
    return 0;
  });
  bench.SetItemsProcessed(int64_t(bench.iterations()) * 1280 * 1024);
}

void BM_PlotPicture1280x1024(benchmark::State& bench) {
  in_mode_107h(bench, [] {
    for (int i = 0; i < 1280; ++i)
      for (int j = 0; j < 1024; ++j) plot(i, j, i + j);
  });
}

void BM_PlotRows1280x1024(benchmark::State& bench) {
  in_mode_107h(bench, [] {
    for (int j = 0; j < 1024; ++j)
      for (int i = 0; i < 1280; ++i) plot(i, j, i + j);
  });
}

void BM_Cls1280x1024(benchmark::State& bench) {
  in_mode_107h(bench, [] { cls(120); });
}

}  // namespace

// Window size and granularity in KB.
BENCHMARK(BM_PlotPicture1280x1024)
    ->Args({64, 64})
    ->Args({64, 4})
    ->Args({4, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotRows1280x1024)->Args({64, 64})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cls1280x1024)->Args({64, 64})->Args({4, 4})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
