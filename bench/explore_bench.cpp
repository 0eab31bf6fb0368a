// Frames of a continuous zoom as the wheel makes them: each frame the exact
// picture of its window, computed whole on the renderer's threads and put
// into the screen not shown, then shown (the headless machine's retrace
// costs no time, so what is measured is what limits the frame rate). Formulas
// a, g and x zoom into their default window's middle at 1280 x 1024 and
// 640 x 480, on one thread and on all; formula a also at every screen size,
// to show how the frame time grows with the pixels.
//
// Counters: frames_per_second, pixels_per_second, and the threads that
// computed. --render_threads=N replaces "all" by N.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/picture.h"
#include "engine/zoom.h"
#include "options.h"
#include "platform/headless/session.h"

namespace {

int all_threads = 0;
constexpr int zoom_frames = 60;

void zoom(benchmark::State& bench, int choice, int mode, int threads) {
  pc::headless::Session session;
  state = ProgramState{};
  int frames = 0;
  session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = int16_t(mode);
    setmode(mode);
    state.choice = int8_t(choice);
    const engine::Window home = engine::default_window(engine::default_group(choice));
    // Into the middle, each frame's sides 0.97 of the last one's.
    engine::Window end = home;
    for (int k = 0; k < zoom_frames; ++k) {
      end.xside *= 0.97;
      end.yside *= 0.97;
    }
    end.xcorner = home.xcorner + (home.xside - end.xside) / 2;
    end.ycorner = home.ycorner + (home.yside - end.yside) / 2;
    const engine::Zoom path{home, end, zoom_frames, engine::Ease::none};
    std::vector<uint8_t> frame(size_t(state.xres) * size_t(state.yres));
    engine::set_render_threads(threads);
    int page = 0;
    for (auto _ : bench) {
      const engine::Window w = engine::zoom_window(path, frames % zoom_frames);
      engine::draw_picture_into(
          engine::formula_picture(choice, w.xcorner, w.xside, w.ycorner, w.yside, state.xres,
                                  state.yres, false, engine::Scheme::standard),
          frame.data(), size_t(state.xres));
      page = frame_pages() == 2 ? 1 - page : 0;
      put_frame(frame.data(), page);
      show_page(page);
      ++frames;
    }
    engine::set_render_threads(0);
    return 0;
  });
  bench.counters["frames_per_second"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  count_pixels(bench, double(state.xres) * double(state.yres), threads);
}

}  // namespace

int main(int argc, char** argv) {
  all_threads = take_option(argc, argv, "render_threads", 0);
  const std::string all = all_threads == 0 ? "default" : "threads:" + std::to_string(all_threads);
  for (char letter : {'a', 'g', 'x'})
    for (const Resolution& r : {resolutions[4], resolutions[1]})
      for (int threads : {1, all_threads}) {
        const std::string name = std::string("zoom/") + letter + "/" + std::to_string(r.xres) +
                                 "x" + std::to_string(r.yres) + "/" +
                                 (threads == 1 ? "threads:1" : all);
        benchmark::RegisterBenchmark(name.c_str(), zoom, letter - 'a' + 1, r.mode, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
  for (const Resolution& r : resolutions) {
    const std::string name =
        "zoom/a/" + std::to_string(r.xres) + "x" + std::to_string(r.yres) + "/" + all;
    benchmark::RegisterBenchmark(name.c_str(), zoom, 1, r.mode, all_threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
