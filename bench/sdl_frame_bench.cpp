// SPDX-License-Identifier: GPL-3.0-or-later
// What one frame of the window costs in copying video memory, in the
// 1280 x 1024 mode: a still picture (the review keys, the report), and a
// picture being drawn one column a frame. The reference copies and compares
// the whole screen every frame, as the window did before the machine said
// what changed; compare the others with it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/headless/session.h"
#include "platform/output/picture.h"
#include "platform/pc.h"

namespace {

constexpr int mode_sxga = 0x107, width = 1280, height = 1024;
constexpr uint32_t bank_bytes = 64 * 1024;

// Column `x` in colour `colour`, written through the window as the frame
// buffer writes pixels: a window move when a row lies in another bank.
void draw_column(pc::WindowFunction window, int x, uint8_t color) {
  uint32_t bank = ~0u;
  for (int y = 0; y < height; ++y) {
    const uint32_t address = uint32_t(y) * width + uint32_t(x);
    if (address / bank_bytes != bank) {
      bank = address / bank_bytes;
      window(0, 0, uint16_t(bank));
    }
    pc::pokeb(uint16_t(address % bank_bytes), color);
  }
}

template <typename Body>
void on_picture(Body body) {
  pc::headless::Session session;
  session.run([&] {
    pc::VESAMODE info{};
    pc::vbe_modeinfo(mode_sxga, &info);
    pc::vbe_setmode(mode_sxga);
    for (int x = 0; x < width; ++x) draw_column(info.winfuncptr, x, uint8_t(x));
    body(session.machine(), info.winfuncptr);
    return 0;
  });
}

void BM_FrameOfAStillPicture(benchmark::State& state) {
  on_picture([&](pc::Machine& machine, pc::WindowFunction) {
    pc::output::Frame frame;
    pc::output::capture(machine, frame);
    for (auto _ : state) benchmark::DoNotOptimize(pc::output::capture(machine, frame));
  });
}
BENCHMARK(BM_FrameOfAStillPicture)->Unit(benchmark::kMicrosecond);

void BM_FrameOfAColumnDrawn(benchmark::State& state) {
  on_picture([&](pc::Machine& machine, pc::WindowFunction window) {
    pc::output::Frame frame;
    pc::output::capture(machine, frame);
    int x = 0;
    for (auto _ : state) {
      state.PauseTiming();
      draw_column(window, x, uint8_t(x + 1));
      x = (x + 1) % width;
      state.ResumeTiming();
      benchmark::DoNotOptimize(pc::output::capture(machine, frame));
    }
  });
}
BENCHMARK(BM_FrameOfAColumnDrawn)->Unit(benchmark::kMicrosecond);

// The reference: the whole screen copied and compared with the last frame.
void BM_FrameCopyingTheWholeScreen(benchmark::State& state) {
  on_picture([&](pc::Machine& machine, pc::WindowFunction) {
    std::vector<uint8_t> shown(size_t(width) * height), now(shown.size());
    for (auto _ : state) {
      machine.copy_video(0, uint32_t(now.size()), now.data());
      benchmark::DoNotOptimize(std::memcmp(now.data(), shown.data(), now.size()));
      std::swap(now, shown);
    }
  });
}
BENCHMARK(BM_FrameCopyingTheWholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
