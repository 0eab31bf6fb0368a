// SPDX-License-Identifier: GPL-3.0-or-later
// Deep pictures' speed.
//
// Pictures: formulas a, g and x at sides of 1e-10, 1e-20, 1e-30 and 1e-45
// about a point of a basin boundary of each, at 640 x 480 and 1280 x 1024,
// each in the number type it chooses, drawn into memory as the
// exploration's frames are, on one thread and on all.
//
// Default: each formula's picture of its default window, at the same sizes
// and threads, which the deep pictures' times are ratios to.
//
// Types: the same picture (each formula at a side of 1e-10 about its point,
// 640 x 480, one thread) in doubles and by perturbation: what the
// perturbation costs over the doubles where both can draw it.
//
// Goals: a glide's frame of formula a at 1e-20, 640 x 480, on 8 threads; a
// box at 1e-45, 1280 x 1024, on 8 threads, drawn column by column into a
// sink as the screen is.
//
// Counters: frames_per_second, updates_per_second (of every pixel, counted
// once per picture and type), perturbed (1 for a picture drawn by
// perturbation, 0 in doubles) and the threads that computed. --render_threads=N replaces "all" by N.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue.h"
#include "engine/picture.h"
#include "options.h"
#include "places.h"

namespace {

int all_threads = 0;

// The picture of `side` about the place, `columns` x `rows`, in the type it
// needs unless `precision` says which.
engine::Picture picture_at(const Place& place, double side, int columns, int rows,
                           std::optional<engine::Precision> precision = std::nullopt) {
  engine::Picture picture =
      engine::formula_picture(place.letter - 'a' + 1, window_at(place, side, columns, rows),
                              columns, rows, false, engine::Scheme::standard);
  if (precision) picture.precision = *precision;
  return picture;
}

// Updates of every pixel of a picture, through a colour rule of the
// picture's own that counts step + 1 for a pixel that converged and 256 for
// one that did not, on the workers; once per picture.
std::atomic<int64_t> counting{0};

int count_updates(int step, double, double) {
  counting.fetch_add(step < 256 ? step + 1 : 256, std::memory_order_relaxed);
  return 0;
}

int64_t updates_of(engine::Picture picture) {
  picture.own_colors = count_updates;
  std::vector<uint8_t> image(size_t(picture.columns) * size_t(picture.rows));
  counting = 0;
  engine::draw_picture_into(picture, image.data(), size_t(picture.columns));
  return counting;
}

void count(benchmark::State& bench, const engine::Picture& picture, int64_t updates, int threads) {
  const double runs = double(bench.iterations());
  bench.counters["frames_per_second"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
  bench.counters["updates_per_second"] =
      benchmark::Counter(double(updates) * runs, benchmark::Counter::kIsRate);
  bench.counters["perturbed"] = picture.precision != engine::Precision::doubles;
  bench.counters["threads"] = engine::computing_threads(threads);
}

void into_memory(benchmark::State& bench, engine::Picture picture, int threads) {
  std::vector<uint8_t> image(size_t(picture.columns) * size_t(picture.rows));
  picture.threads = threads;
  const int64_t updates = updates_of(picture);
  for (auto _ : bench) engine::draw_picture_into(picture, image.data(), size_t(picture.columns));
  count(bench, picture, updates, threads);
}

void in_columns(benchmark::State& bench, engine::Picture picture, int threads) {
  picture.threads = threads;
  const int64_t updates = updates_of(picture);
  for (auto _ : bench)
    engine::draw_picture(picture, {[](void*, int, const int*, int) { return true; }, nullptr});
  count(bench, picture, updates, threads);
}

void register_picture(const std::string& name, const engine::Picture& picture, bool columns,
                      int threads) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& bench) {
    columns ? in_columns(bench, picture, threads) : into_memory(bench, picture, threads);
  });
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

std::string threads_name(int threads) {
  return threads == 0 ? "all" : "threads:" + std::to_string(threads);
}

}  // namespace

int main(int argc, char** argv) {
  all_threads = take_option(argc, argv, "render_threads", 0);

  const std::pair<int, int> sizes[] = {{640, 480}, {1280, 1024}};
  for (const Place& place : places)
    for (const char* side : {"1e-10", "1e-20", "1e-30", "1e-45"})
      for (const auto& [columns, rows] : sizes)
        for (int threads : {1, all_threads})
          register_picture(std::string("picture/") + place.letter + "/" + side + "/" +
                               std::to_string(columns) + "x" + std::to_string(rows) + "/" +
                               threads_name(threads),
                           picture_at(place, std::stod(side), columns, rows), false, threads);

  for (const Place& place : places)
    for (const auto& [columns, rows] : sizes)
      for (int threads : {1, all_threads}) {
        const int choice = place.letter - 'a' + 1;
        const engine::Window home = engine::default_window(engine::default_group(choice));
        register_picture(
            std::string("default/") + place.letter + "/" + std::to_string(columns) + "x" +
                std::to_string(rows) + "/" + threads_name(threads),
            engine::formula_picture(choice, home.xcorner, home.xside, home.ycorner, home.yside,
                                    columns, rows, false, engine::Scheme::standard),
            false, threads);
      }

  for (const Place& place : places)
    for (const auto& [precision, name] :
         {std::pair{engine::Precision::doubles, "doubles"},
          std::pair{engine::Precision::two_doubles, "perturbation"}})
      register_picture(std::string("type/") + place.letter + "/" + name,
                       picture_at(place, 1e-10, 640, 480, precision), false, 1);

  register_picture("goal/glide/a/1e-20/640x480/threads:8", picture_at(places[0], 1e-20, 640, 480),
                   false, 8);
  register_picture("goal/box/a/1e-45/1280x1024/threads:8", picture_at(places[0], 1e-45, 1280, 1024),
                   true, 8);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
