// SPDX-License-Identifier: GPL-3.0-or-later
// Video memory through the A000h window at the rate a picture needs: one
// 1280 x 1024 picture is 1.3 million pokeb calls, with a window move per
// 64 KB bank, and the GIF writer reads it back with peekb.
#include <benchmark/benchmark.h>

#include "platform/headless/session.h"
#include "platform/pc.h"

namespace {

constexpr uint32_t picture_pixels = 1280 * 1024;
constexpr uint32_t bank_bytes = 64 * 1024;

template <typename Body>
void on_machine(benchmark::State& state, Body body) {
  pc::headless::Session session;
  session.run([&] {
    pc::VESAMODE info{};
    pc::vbe_modeinfo(0x107, &info);
    pc::vbe_setmode(0x107);
    for (auto _ : state) body(info.winfuncptr);
    return 0;
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * picture_pixels);
}

void BM_PokebPicture(benchmark::State& state) {
  on_machine(state, [](pc::WindowFunction window) {
    for (uint32_t bank = 0; bank < picture_pixels / bank_bytes; ++bank) {
      window(0, 0, uint16_t(bank));
      for (uint32_t offset = 0; offset < bank_bytes; ++offset)
        pc::pokeb(uint16_t(offset), uint8_t(offset));
    }
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_PokebPicture)->Unit(benchmark::kMillisecond);

void BM_PeekbPicture(benchmark::State& state) {
  on_machine(state, [](pc::WindowFunction window) {
    uint32_t sum = 0;
    for (uint32_t bank = 0; bank < picture_pixels / bank_bytes; ++bank) {
      window(0, 1, uint16_t(bank));
      for (uint32_t offset = 0; offset < bank_bytes; ++offset) sum += pc::peekb(uint16_t(offset));
    }
    benchmark::DoNotOptimize(sum);
  });
}
BENCHMARK(BM_PeekbPicture)->Unit(benchmark::kMillisecond);

void BM_FillbPicture(benchmark::State& state) {
  on_machine(state, [](pc::WindowFunction window) {
    for (uint32_t bank = 0; bank < picture_pixels / bank_bytes; ++bank) {
      window(0, 0, uint16_t(bank));
      pc::fillb(0, bank_bytes, 120);
    }
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_FillbPicture)->Unit(benchmark::kMillisecond);

// A mode set clears all 2 MB of video memory.
void BM_ModeSet(benchmark::State& state) {
  pc::headless::Session session;
  session.run([&] {
    for (auto _ : state) pc::vbe_setmode(0x107);
    return 0;
  });
}
BENCHMARK(BM_ModeSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
