// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-render's whole run of one still picture: formula a's default
// window at 16384 x 16384, rendered and written as a GIF file, on 1, 2, 4
// and 8 threads and by default (one per usable processor). The writing
// overlaps the rendering as the program does it, so the run can be no
// shorter than the GIF coder's own time.
//
// And its start-up: the program run as a user runs it, for --version and
// for a 16 x 16 thumbnail, against /bin/true run the same way in the same
// run (the film libraries are loaded only for a film, so neither loads
// them).
//
// Counters: pixels_per_second over the whole run, and the threads that
// rendered; for start-up, times_true, the time of a run over /bin/true's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
  options.window =
      engine::wide_window(engine::default_window(engine::default_group(options.choice)));
  options.width = options.height = side;
  options.threads = threads;
  options.format = Format::gif;
  Result<Image> image = make_image(side, side);
  if (!image) {
    bench.SkipWithError(image.problem().text.c_str());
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
    Result<std::unique_ptr<OutputFile>> file = OutputFile::create(path, true);
    if (!file) {
      bench.SkipWithError(file.problem().text.c_str());
      return;
    }
    const Result<> written = render_and_write(options, *image, unseen, [&](ImageRows rows) {
      return write_gif(**file, rows, colors, unseen);
    });
    if (!written) bench.SkipWithError(written.problem().text.c_str());
  }
  count_pixels(bench, double(side) * double(side), threads);
}

// ---- Start-up --------------------------------------------------------------------

double true_seconds = 0;  // a run of /bin/true, measured first

// Starts `words` with nothing on its standard output and waits for its end.
bool spawn_and_wait(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void start_up(benchmark::State& bench, const std::vector<std::string>& words) {
  double seconds = 0;
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    if (!spawn_and_wait(words)) {
      bench.SkipWithError("the run failed");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double each = seconds / double(bench.iterations());
  if (words[0] == "/bin/true") true_seconds = each;
  if (true_seconds > 0) bench.counters["times_true"] = each / true_seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string thumbnail = (std::filesystem::temp_directory_path() /
                                 ("vortalis-bench-" + std::to_string(getpid()) + ".png"))
                                    .string();
  const std::vector<std::vector<std::string>> runs = {
      {"/bin/true"},
      {VORTALIS_RENDER, "--version"},
      {VORTALIS_RENDER, "--formula", "a", "--size", "16x16", "--force", "-o", thumbnail}};
  for (const auto& words : runs) {
    const std::string name = "start_up/" + (words.size() == 1   ? std::string("true")
                                            : words.size() == 2 ? std::string("version")
                                                                : std::string("thumbnail_16x16"));
    benchmark::RegisterBenchmark(name.c_str(), start_up, words)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5);
  }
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
  std::remove(thumbnail.c_str());
  return 0;
}
