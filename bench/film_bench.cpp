// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom films of 1920 x 1080 at 30 frames a second into MP4 (H.264), for
// formulas a and g, each from its default window's middle band towards a
// point where its basins' arms meet. Each run measures, one after another
// in the same process: the film itself (frames computed ahead on the
// renderer's workers while the H.264 encoder codes the earlier ones, as
// vortalis-render makes it), the same frames only computed, and the same
// frames only coded (computed beforehand).
//
// Counters: frames_per_second of the film; compute_share and encode_share,
// the time of computing alone and of coding alone over the film's time
// (their sum above 1 is the overlap the pipeline wins); frames.
// --film_frames=N changes the number of frames (60 by default), and
// --render_threads=N the renderer's workers.
//
// parts/a makes the README's 10-second film of formula a (300 frames of
// 1920 x 1080, eased in and out) with vortalis-render, as a user would:
// whole on 8 processors, then as 4 parts at once, each on 2 of those 8
// (--part K/4, the processors given to each run by its affinity), and then
// joins the parts. Counters: cpu_ratio, the parts' processor time (user and
// system, every thread) over the whole film's, which should be within 10 %
// of 1; whole_s and parts_s, the wall times; join_mb_per_second, the bytes
// of the parts over the join's wall time (the join reads them through and
// writes the film, put on disk, without coding anything); parts_mb.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "cli/film.h"
#include "cli/filmwriter.h"
#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/zoom.h"
#include "engine/palette.h"
#include "engine/processors.h"
#include "options.h"

namespace {

int film_frames = 60;
int thread_setting = 0;

struct Case {
  const char* name;
  std::vector<std::string> arguments;
};

const Case cases[] = {
    {"film/a",
     {"--formula", "a", "--window", "-2.1333333333333333", "4.2666666666666667", "-1.2", "2.4",
      "--zoom-to", "-0.7945", "0.0016", "-0.00045", "0.0009"}},
    {"film/g",
     {"--formula", "g", "--window", "-2.1333333333333333", "4.2666666666666667", "-1.2", "2.4",
      "--zoom-to", "-0.0016", "0.0032", "-0.0009", "0.0018"}},
};

Options options_of(const Case& c, const std::string& output) {
  std::vector<std::string> words = {"film_bench"};
  words.insert(words.end(), c.arguments.begin(), c.arguments.end());
  words.insert(words.end(), {"--size", "1920x1080", "--frames", std::to_string(film_frames), "-q",
                             "-o", output});
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  const Result<CommandLine> line = read_command_line(int(argv.size()), argv.data());
  if (!line) return Options{};
  Options options = line->options;
  options.threads = thread_setting;
  return options;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Result<> code_frame(void* context, int, const Image& image, int rotation) {
  uint8_t colors[256][3];
  engine::rotated_palette(rotation, colors);
  return static_cast<FilmWriter*>(context)->frame(image.pixels.get(), colors);
}

Result<> ignore_frame(void*, int, const Image&, int) { return {}; }

// The film of `options` into `path` through the pipeline, or (with
// `frames`) the frames given coded one after another on this thread.
Result<> code(const Options& options, const std::string& path, const std::vector<Image>* frames) {
  const FilmSettings settings{Video::mp4,
                              options.width,
                              options.height,
                              options.frames_per_second,
                              options.crf,
                              engine::usable_processors(),
                              "",
                              path,
                              ""};
  Result<std::unique_ptr<OutputFile>> file = OutputFile::create(path, true);
  if (!file) return file.problem();
  Result<std::unique_ptr<FilmWriter>> writer = start_film((*file)->descriptor(), settings);
  if (!writer) return writer.problem();
  Progress quiet;
  if (frames == nullptr) {
    if (Result<> made = make_frames(options, FrameSink{code_frame, writer->get()}, quiet); !made)
      return made;
  } else {
    for (size_t k = 0; k < frames->size(); ++k)
      if (Result<> coded = code_frame(writer->get(), int(k), (*frames)[k], 0); !coded) return coded;
  }
  if (Result<> finished = (*writer)->finish(); !finished) return finished;
  return (*file)->finish();
}

void film(benchmark::State& bench, const Case& c) {
  char directory[] = "/tmp/film_bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    bench.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = std::string(directory) + "/film.mp4";
  const Options options = options_of(c, path);
  const engine::WideZoom zoom = film_zoom(options);
  double film_s = 0, compute_s = 0, encode_s = 0;
  for (auto _ : bench) {
    auto start = std::chrono::steady_clock::now();
    if (Result<> made = code(options, path, nullptr); !made)
      bench.SkipWithError(made.problem().text.c_str());
    film_s += seconds_since(start);
    bench.SetIterationTime(seconds_since(start));

    Progress quiet;
    start = std::chrono::steady_clock::now();
    if (Result<> computed = make_frames(options, FrameSink{ignore_frame, nullptr}, quiet);
        !computed)
      bench.SkipWithError(computed.problem().text.c_str());
    compute_s += seconds_since(start);

    std::vector<Image> frames;
    for (int k = 0; k < zoom.frame_count; ++k) {
      Result<Image> frame = make_image(options.width, options.height);
      if (!frame) {
        bench.SkipWithError(frame.problem().text.c_str());
        return;
      }
      render_frame(options_picture(options, frame_window(zoom, k, options.width, options.height)),
                   frame->pixels.get(), size_t(options.width));
      frames.push_back(std::move(*frame));
    }
    start = std::chrono::steady_clock::now();
    if (Result<> coded = code(options, path, &frames); !coded)
      bench.SkipWithError(coded.problem().text.c_str());
    encode_s += seconds_since(start);
  }
  unlink(path.c_str());
  rmdir(directory);
  const double runs = double(bench.iterations());
  bench.counters["frames"] = zoom.frame_count;
  bench.counters["frames_per_second"] = zoom.frame_count * runs / film_s;
  bench.counters["compute_share"] = compute_s / film_s;
  bench.counters["encode_share"] = encode_s / film_s;
}

// ---- In parts, by the program -------------------------------------------------------

constexpr int part_count = 4, cpus_per_part = 2;

const std::vector<std::string> readme_film = {
    "--formula", "a",      "--window",   "-2.1333333333333333", "4.2666666666666667",
    "-1.2",      "2.4",    "--zoom-to",  "-0.7945",             "0.0016",
    "-0.00045",  "0.0009", "--duration", "10",                  "--ease",
    "in-out",    "--size", "1920x1080",  "-q"};

// vortalis-render started with `arguments` on the processors `cpus` alone.
pid_t start_render(const std::vector<std::string>& arguments, const std::vector<int>& cpus) {
  std::vector<std::string> words = {VORTALIS_RENDER};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  const pid_t pid = fork();
  if (pid == 0) {
    if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the runs; their processor time in seconds, or -1 when one
// failed.
double processor_time(const std::vector<pid_t>& runs) {
  double seconds = 0;
  for (pid_t pid : runs) {
    int status = 0;
    rusage used{};
    if (wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return -1;
    for (const timeval& t : {used.ru_utime, used.ru_stime}) seconds += double(t.tv_sec) + t.tv_usec * 1e-6;
  }
  return seconds;
}

std::vector<std::string> with_output(std::vector<std::string> arguments,
                                     const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

void in_parts(benchmark::State& bench) {
  // The first 8 processors that this process may use.
  cpu_set_t mine;
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof mine, &mine) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < part_count * cpus_per_part; ++cpu)
      if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
  if (cpus.size() < part_count * cpus_per_part) {
    bench.SkipWithError("fewer than 8 processors to run on");
    return;
  }
  char directory[] = "/tmp/film_bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    bench.SkipWithError("no temporary directory");
    return;
  }
  const std::string whole = std::string(directory) + "/whole.mp4",
                    film = std::string(directory) + "/zoom.mp4";
  double whole_cpu = 0, parts_cpu = 0, whole_s = 0, parts_s = 0, join_s = 0, parts_bytes = 0;
  for (auto _ : bench) {
    auto start = std::chrono::steady_clock::now();
    const double cpu = processor_time({start_render(with_output(readme_film, {"--force", "-o", whole}), cpus)});
    whole_s += seconds_since(start);

    start = std::chrono::steady_clock::now();
    std::vector<pid_t> runs;
    std::vector<std::string> parts;
    for (int part = 0; part < part_count; ++part) {
      const std::vector<int> own(cpus.begin() + part * cpus_per_part,
                                 cpus.begin() + (part + 1) * cpus_per_part);
      runs.push_back(start_render(
          with_output(readme_film, {"--force", "--part",
                                    std::to_string(part) + "/" + std::to_string(part_count), "-o",
                                    film}),
          own));
      parts.push_back(std::string(directory) + "/zoom.part-" + std::to_string(part) + "-of-" +
                      std::to_string(part_count) + ".mp4");
    }
    const double part_cpu = processor_time(runs);
    parts_s += seconds_since(start);
    if (cpu < 0 || part_cpu < 0) {
      bench.SkipWithError("vortalis-render failed");
      break;
    }
    whole_cpu += cpu;
    parts_cpu += part_cpu;

    start = std::chrono::steady_clock::now();
    std::vector<std::string> join = {"--join"};
    join.insert(join.end(), parts.begin(), parts.end());
    if (processor_time({start_render(with_output(join, {"--force", "-q", "-o", film}), cpus)}) < 0) {
      bench.SkipWithError("the join failed");
      break;
    }
    join_s += seconds_since(start);
    bench.SetIterationTime(seconds_since(start));
    for (const std::string& part : parts) {
      struct stat file;
      if (stat(part.c_str(), &file) == 0) parts_bytes += double(file.st_size);
      unlink(part.c_str());
    }
  }
  for (const std::string& name : {whole, film}) unlink(name.c_str());
  rmdir(directory);
  bench.counters["cpu_ratio"] = parts_cpu / whole_cpu;
  bench.counters["whole_s"] = whole_s / double(bench.iterations());
  bench.counters["parts_s"] = parts_s / double(bench.iterations());
  bench.counters["join_mb_per_second"] = parts_bytes / 1e6 / join_s;
  bench.counters["parts_mb"] = parts_bytes / 1e6 / double(bench.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  film_frames = take_option(argc, argv, "film_frames", film_frames);
  thread_setting = take_option(argc, argv, "render_threads", thread_setting);
  if (film_frames < 2) film_frames = 2;
  for (const Case& c : cases)
    benchmark::RegisterBenchmark(c.name, film, c)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
  benchmark::RegisterBenchmark("parts/a", in_parts)
      ->Unit(benchmark::kSecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
