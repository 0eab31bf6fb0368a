// vortalis-render's whole run of one still picture: formula a's default
// window at 16384 x 16384, rendered and written as a GIF file, on 1, 2, 4
// and 8 threads and by default (one per usable processor). The writing
// overlaps the rendering as the program does it, so the run can be no
// shorter than the GIF coder's own time.
//
// Counters: pixels_per_second over the whole run, and the threads that
// rendered.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/gifwriter.h"
#include "cli/image.h"
#include "cli/options.h"
#include "cli/outputfile.h"
#include "cli/progress.h"
#include "engine/palette.h"
#include "engine/picture.h"
#include "options.h"

namespace {

constexpr int side = 16384;

void whole_run(benchmark::State& bench, int threads) {
  Options options;
  options.choice = 1;
  const engine::Window w = engine::default_window(engine::default_group(options.choice));
  options.xcorner = w.xcorner;
  options.xside = w.xside;
  options.ycorner = w.ycorner;
  options.yside = w.yside;
  options.width = options.height = side;
  options.threads = threads;
  options.format = Format::gif;
  Image image;
  if (!allocate_image(image, side, side)) {
    bench.SkipWithError("no memory for the picture");
    return;
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vortalis-bench-" + std::to_string(getpid()) + ".gif"))
                               .string();
  Progress unseen;
  progress_setup(unseen, true);
  uint8_t colors[256][3];
  engine::rotated_palette(0, colors);
  for (auto _ : bench) {
    OutputFile file;
    std::string problem;
    if (!open_output(file, path, true, problem)) {
      bench.SkipWithError(problem.c_str());
      return;
    }
    render_and_write(options, image, unseen,
                     [&] { return write_gif(file, image, colors, unseen, problem); });
    abandon_output(file);
  }
  engine::set_render_threads(0);
  count_pixels(bench, double(side) * double(side), threads);
}

}  // namespace

int main(int argc, char** argv) {
  for (int threads : {1, 2, 4, 8, 0}) {
    const std::string name =
        "whole_run/a/16384x16384/gif/" +
        (threads == 0 ? std::string("default") : "threads:" + std::to_string(threads));
    benchmark::RegisterBenchmark(name.c_str(), whole_run, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
