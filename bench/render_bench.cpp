// SPDX-License-Identifier: GPL-3.0-or-later
// Whole 1280 x 1024 pictures, computed and committed through plot: the plain
// procedure (one pixel after another, scalar, on the calling thread)
// against draw_picture on one thread and on all threads, for formulas a, g,
// h, o and x in their default windows, under both colour schemes, with and
// without the inversion mapping. Then the lanes alone: formulas a, g and x
// on one thread, line after line into memory, on each vector unit that
// this CPU runs and one pixel at a time. Then formula a at 4096 x 4096
// straight into memory (draw_picture_into) on 1, 2, 4 and 8 threads and by
// default.
//
// Counters: updates_per_second (updates of all pixels over the wall time)
// or pixels_per_second, and the threads that computed. "default" is
// draw_picture's default (a worker per usable processor but one, the
// calling thread committing) unless --render_threads=N gives N workers.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/dispatch.h"
#include "engine/linework.h"
#include "engine/picture.h"
#include "options.h"
#include "platform/headless/session.h"
#include "render/render.h"

namespace {

constexpr int columns = 1280, rows = 1024;

int all_threads = 0;

enum class Path { plain, fast };

struct Case {
  char letter;
  bool level;
  bool inversion;
  Path path;
  int threads;
};

engine::Picture picture_of(const Case& c) {
  const int choice = c.letter - 'a' + 1;
  const engine::Window w = engine::default_window(engine::default_group(choice));
  return engine::formula_picture(
      choice, w.xcorner, w.xside, w.ycorner, w.yside, columns, rows, c.inversion,
      c.level ? engine::Scheme::level_decomposition : engine::Scheme::standard);
}

// Updates of every pixel of the picture, counted once per formula and
// mapping by the plain procedure itself, through a colour rule that counts
// step + 1 for a pixel that converged and 256 for one that did not.
int64_t counting = 0;

int count_updates(int step, double, double) {
  counting += step < 256 ? step + 1 : 256;
  return 0;
}

int64_t updates_of(const Case& c) {
  static std::map<std::tuple<char, bool>, int64_t> counted;
  const auto key = std::make_tuple(c.letter, c.inversion);
  auto found = counted.find(key);
  if (found != counted.end()) return found->second;
  engine::Picture p = picture_of(c);
  p.own_colors = count_updates;
  counting = 0;
  engine::draw_picture_plain(p, plot_sink(KeyTest::none));
  return counted[key] = counting;
}

// `body` on a headless machine in the 1280 x 1024 mode, where plot draws.
template <class Body>
void on_screen(const Body& body) {
  pc::headless::Session session;
  state = ProgramState{};
  session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = 0x107;
    setmode(0x107);
    body();
    return 0;
  });
}

void draw_case(benchmark::State& bench, Case c) {
  int64_t updates = 0;
  on_screen([&] {
    updates = updates_of(c);
    engine::Picture p = picture_of(c);
    p.threads = c.threads;
    for (auto _ : bench) {
      if (c.path == Path::plain)
        engine::draw_picture_plain(p, plot_sink(KeyTest::after_each_column));
      else
        engine::draw_picture(p, plot_sink(KeyTest::after_each_column));
    }
  });
  bench.counters["updates_per_second"] =
      benchmark::Counter(double(updates) * double(bench.iterations()), benchmark::Counter::kIsRate);
  bench.counters["threads"] = c.path == Path::plain ? 1
                              : c.threads == 0      ? engine::computing_threads(0) - 1
                                                    : c.threads;
}

// The picture of a case computed column by column on the calling thread
// with `kernels`, as a worker computes its columns, without plot: the
// lanes' own speed, unit against unit.
void lanes_case(benchmark::State& bench, Case c, const engine::KernelSet* kernels) {
  int64_t updates = 0;
  on_screen([&] { updates = updates_of(c); });
  const engine::Picture p = picture_of(c);
  engine::LineScratch scratch;
  std::vector<int> colors(size_t(p.rows));
  for (auto _ : bench)
    for (int col = 0; col < p.columns; ++col)
      engine::compute_column(p, *kernels, col, scratch, colors.data());
  bench.counters["updates_per_second"] =
      benchmark::Counter(double(updates) * double(bench.iterations()), benchmark::Counter::kIsRate);
}

// Formula a's default window straight into memory at `side` x `side`, on
// `threads` threads (0: the default, one per usable processor).
void into_case(benchmark::State& bench, int side, int threads) {
  const engine::Window w = engine::default_window(1);
  engine::Picture p = engine::formula_picture(1, w.xcorner, w.xside, w.ycorner, w.yside, side, side,
                                              false, engine::Scheme::standard);
  p.threads = threads;
  std::vector<uint8_t> image(size_t(side) * size_t(side));
  for (auto _ : bench) engine::draw_picture_into(p, image.data(), size_t(side));
  count_pixels(bench, double(side) * double(side), threads);
}

}  // namespace

int main(int argc, char** argv) {
  all_threads = take_option(argc, argv, "render_threads", 0);

  for (char letter : {'a', 'g', 'h', 'o', 'x'})
    for (bool inversion : {false, true})
      for (bool level : {false, true}) {
        const std::string name = std::string("picture/") + letter +
                                 (level ? "/level" : "/standard") +
                                 (inversion ? "/inverted" : "/direct");
        const Case plain{letter, level, inversion, Path::plain, 1};
        const Case one{letter, level, inversion, Path::fast, 1};
        const Case all{letter, level, inversion, Path::fast, all_threads};
        const std::string all_name =
            all_threads == 0 ? "/fast/default" : "/fast/threads:" + std::to_string(all_threads);
        benchmark::RegisterBenchmark((name + "/plain").c_str(), draw_case, plain)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/fast/threads:1").c_str(), draw_case, one)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + all_name).c_str(), draw_case, all)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
  for (char letter : {'a', 'g', 'x'}) {
    const Case c{letter, false, false, Path::fast, 1};
    std::vector<const engine::KernelSet*> sets = {&engine::pixel_kernels()};
    for (const engine::LaneUnit& unit : engine::lane_units())
      if (const engine::KernelSet* kernels = engine::runnable(unit)) sets.push_back(kernels);
    for (const engine::KernelSet* kernels : sets)
      benchmark::RegisterBenchmark((std::string("lanes/") + letter + "/" + kernels->name).c_str(),
                                   lanes_case, c, kernels)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  for (int threads : {1, 2, 4, 8, 0}) {
    const std::string name =
        "into/a/4096x4096/" +
        (threads == 0 ? std::string("default") : "threads:" + std::to_string(threads));
    benchmark::RegisterBenchmark(name.c_str(), into_case, 4096, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
