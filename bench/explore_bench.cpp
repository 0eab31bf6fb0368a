// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse's zooms, two ways.
//
// Frames of a continuous zoom as the wheel makes them: each frame the exact
// picture of its window, computed whole on the renderer's threads and put
// into the screen not shown, then shown (the headless machine's retrace
// costs no time, so what is measured is what limits the frame rate). Formulas
// a, g and x zoom into their default window's middle at 1280 x 1024 and
// 640 x 480, on one thread and on all; formula a also at every screen size,
// to show how the frame time grows with the pixels.
//
// At depth, the goals: a glide's frames at a side of 1e-20 about a point of
// a basin boundary of formula a (bench/places.h) at 640 x 480, and a box's
// picture at 1e-45 there at 1280 x 1024 as the explorer draws it (through
// plot with the key test after each column), each on 8 threads, in the
// number type that its window needs.
//
// Notches as the user waits for them: the exploration itself on a session
// whose clock is the wall clock, whose retraces are a 60 Hz display's and
// whose pauses are real, so the tune takes its 400 ms. Two notches in at the
// middle of formula a's, g's and x's default window at 1280 x 1024, on 4 and
// 8 threads, each timed from the turn to the target on the screen; then the
// second notch's target drawn as a box draws it, in the same run, to the
// last column and to the end of the tune (when the program answers again).
//
// Counters: frames_per_second, pixels_per_second, and the threads that
// computed (for the box at depth, the parts of its number type too); for
// notches, first_notch_ms (the frames not yet timed), next_notch_ms,
// box_picture_ms, box_ms, and the longer notch's share of each box time.
// --render_threads=N replaces "all" by N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/picture.h"
#include "engine/zoom.h"
#include "flow/explore.h"
#include "options.h"
#include "places.h"
#include "platform/headless/session.h"
#include "render/render.h"

namespace {

int all_threads = 0;
constexpr int zoom_frames = 60;

// `home` with each side 0.97^zoom_frames of its own about its middle, in
// its own numbers (double or four doubles).
template <class Window>
Window zoomed_into_middle(const Window& home) {
  Window end = home;
  for (int k = 0; k < zoom_frames; ++k) {
    end.xside = end.xside * 0.97;
    end.yside = end.yside * 0.97;
  }
  end.xcorner = home.xcorner + (home.xside - end.xside) / 2;
  end.ycorner = home.ycorner + (home.yside - end.yside) / 2;
  return end;
}

// Formula `choice` at `mode` on the headless machine: `body` after the
// mode is set, with `threads` computing.
template <class Body>
void on_the_machine(int choice, int mode, int threads, const Body& body) {
  pc::headless::Session session;
  state = ProgramState{};
  session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = int16_t(mode);
    setmode(mode);
    state.choice = int8_t(choice);
    state.colorflag = 1;
    state.render_threads = threads;
    body();
    return 0;
  });
}

// Frames of the zoom from `home` into its middle, each drawn as the glide
// draws it: the picture of the window in the type it needs, into memory,
// then put on the screen not shown and shown.
void zoom(benchmark::State& bench, int choice, int mode, int threads,
          const engine::WideZoom& path) {
  int frames = 0;
  on_the_machine(choice, mode, threads, [&] {
    std::vector<uint8_t> frame(size_t(state.xres) * size_t(state.yres));
    int page = 0;
    for (auto _ : bench) {
      const engine::WideWindow w = engine::zoom_window(path, frames % zoom_frames);
      engine::draw_picture_into(screen_picture(choice, w), frame.data(), size_t(state.xres));
      page = frame_pages() == 2 ? 1 - page : 0;
      put_frame(frame.data(), page);
      show_page(page);
      ++frames;
    }
  });
  bench.counters["frames_per_second"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  count_pixels(bench, double(state.xres) * double(state.yres), threads);
}

void zoom_from_default(benchmark::State& bench, int choice, int mode, int threads) {
  const engine::Window home = engine::default_window(engine::default_group(choice));
  zoom(bench, choice, mode, threads,
       {engine::wide_window(home), engine::wide_window(zoomed_into_middle(home)), zoom_frames,
        engine::Ease::none});
}

// The same from a window `side` wide about a point of a basin boundary.
void zoom_at_depth(benchmark::State& bench, const Place& place, double side, Resolution r,
                   int threads) {
  const engine::WideWindow home = window_at(place, side, r.xres, r.yres);
  zoom(bench, place.letter - 'a' + 1, r.mode, threads,
       {home, zoomed_into_middle(home), zoom_frames, engine::Ease::none});
}

// A box's picture of a window `side` wide about a point of a basin
// boundary, drawn as the explorer draws it: the screen filled, the render
// procedure through plot with the key test after each column (the tune's
// pauses cost no time on this machine).
void box_at_depth(benchmark::State& bench, const Place& place, double side, Resolution r,
                  int threads) {
  const engine::WideWindow window = window_at(place, side, r.xres, r.yres);
  // A session of its own for each picture: a session whose keyboard is
  // polled and never answered ends once its patience is over, which the
  // key tests of many pictures in a row reach.
  for (auto _ : bench) {
    bench.PauseTiming();
    on_the_machine(place.letter - 'a' + 1, r.mode, threads, [&] {
      bench.ResumeTiming();
      cls(background_color);
      draw_window(state.choice, window);
      bench.PauseTiming();
    });
    bench.ResumeTiming();
  }
  bench.counters["parts"] = engine::parts_of(engine::precision_needed(window, r.xres, r.yres));
  count_pixels(bench, double(r.xres) * double(r.yres), threads);
}

// A session that takes the time a user would wait: the wall clock, a 60 Hz
// display's retraces, real pauses; and when each wait for the user began
// and ended, and when the speaker first sounded.
class WallClockSession : public pc::headless::Session {
 public:
  using Clock = std::chrono::steady_clock;
  struct Wait {
    double began_ms, ended_ms;
  };

  int64_t clock_ms() const override { return int64_t(since_start_ms()); }
  void retrace() override {
    const auto next = started_ + refresh_ * ((Clock::now() - started_) / refresh_ + 1);
    std::this_thread::sleep_until(next);
    Session::retrace();
  }
  void pause(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    Session::pause(milliseconds);
  }
  void tone(int frequency_hz) override {
    if (frequency_hz > 0 && first_tone_ms < 0) first_tone_ms = since_start_ms();
    Session::tone(frequency_hz);
  }
  void await_input() override {
    timed([&] { Session::await_input(); });
  }
  void await_key() override {
    timed([&] { Session::await_key(); });
  }

  double since_start_ms() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
  }

  std::vector<Wait> waits;
  double first_tone_ms = -1;

 private:
  // A wait for the mouse may become a wait for a key: one wait.
  template <class Waiting>
  void timed(const Waiting& waiting) {
    if (depth_++ == 0) waits.push_back({since_start_ms(), 0});
    waiting();
    if (--depth_ == 0) waits.back().ended_ms = since_start_ms();
  }

  const Clock::time_point started_ = Clock::now();
  const Clock::duration refresh_ = std::chrono::microseconds(1'000'000 / 60);
  int depth_ = 0;
};

void notches(benchmark::State& bench, int choice, int threads) {
  const Resolution& screen = resolutions[4];
  double first = 0, next = 0, box_picture = 0, box = 0;
  for (auto _ : bench) {
    WallClockSession session;
    state = ProgramState{};
    const int x = screen.xres / 2, y = screen.yres / 2;
    session.mouse_move(x, y);
    session.mouse_wheel(1);
    session.mouse_move(x + 1, y);
    session.mouse_wheel(1);
    session.key('q');
    double box_began = 0, box_ended = 0;
    session.run([&] {
      if (initvesa() != 0) state.vesaflag = 1;
      state.mode = int16_t(screen.mode);
      setmode(screen.mode);
      state.choice = int8_t(choice);
      state.colorflag = 1;
      const engine::Window home = engine::default_window(engine::default_group(choice));
      state.xcorner = home.xcorner;
      state.xside = home.xside;
      state.ycorner = home.ycorner;
      state.yside = home.yside;
      state.render_threads = threads;
      std::vector<uint8_t> picture(size_t(state.xres) * size_t(state.yres));
      engine::draw_picture_into(screen_picture(choice, engine::wide_window(home)), picture.data(),
                                size_t(state.xres));
      put_frame(picture.data(), 0);
      Exploration(Doorway{}).until_key();
      // The target drawn again as a box draws its window.
      box_began = session.since_start_ms();
      session.first_tone_ms = -1;
      cls(background_color);
      renderer_of(choice)(state.xcorner, state.xside, state.ycorner, state.yside);
      box_ended = session.since_start_ms();
      return 0;
    });
    // The waits: for the move, for the first turn, after its glide for the
    // second move, for the second turn, after its glide for the key.
    const std::vector<WallClockSession::Wait>& waits = session.waits;
    if (waits.size() < 5) {
      bench.SkipWithError("the exploration did not wait for each step of the script");
      return;
    }
    const double first_ms = waits[2].began_ms - waits[1].ended_ms;
    const double next_ms = waits[4].began_ms - waits[3].ended_ms;
    first += first_ms;
    next += next_ms;
    box_picture += session.first_tone_ms - box_began;
    box += box_ended - box_began;
    bench.SetIterationTime(std::max(first_ms, next_ms) / 1000);
  }
  const double n = double(bench.iterations());
  bench.counters["first_notch_ms"] = first / n;
  bench.counters["next_notch_ms"] = next / n;
  bench.counters["box_picture_ms"] = box_picture / n;
  bench.counters["box_ms"] = box / n;
  bench.counters["notch_per_box_picture"] = std::max(first, next) / box_picture;
  bench.counters["notch_per_box"] = std::max(first, next) / box;
  bench.counters["threads"] = threads;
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
        benchmark::RegisterBenchmark(name.c_str(), zoom_from_default, letter - 'a' + 1, r.mode,
                                     threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
  for (const Resolution& r : resolutions) {
    const std::string name =
        "zoom/a/" + std::to_string(r.xres) + "x" + std::to_string(r.yres) + "/" + all;
    benchmark::RegisterBenchmark(name.c_str(), zoom_from_default, 1, r.mode, all_threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  // The goals at depth: a glide at 1e-20 at 640 x 480, a box at 1e-45 at
  // 1280 x 1024, formula a on 8 threads.
  benchmark::RegisterBenchmark("zoom/a/1e-20/640x480/threads:8", zoom_at_depth, places[0], 1e-20,
                               resolutions[1], 8)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("box/a/1e-45/1280x1024/threads:8", box_at_depth, places[0], 1e-45,
                               resolutions[4], 8)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (char letter : {'a', 'g', 'x'})
    for (int threads : {4, 8}) {
      const std::string name =
          std::string("notch/") + letter + "/1280x1024/threads:" + std::to_string(threads);
      benchmark::RegisterBenchmark(name.c_str(), notches, letter - 'a' + 1, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(3);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
