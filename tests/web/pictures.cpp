// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-pictures: every formula's picture of its default window at
// 640 x 480, drawn as the program draws it (on the vector lanes that this
// machine has) on a headless machine, as raw colour indices, and deep
// pictures in the wider types and in BigFloat at 160 x 120 by the plain
// procedure; built
// both for this machine and for the browser's (run by node), so that the
// two can be compared pixel for pixel (compare_pictures.py).
//
//   vortalis-pictures DIRECTORY           writes a-direct.raw, a-inverted.raw, ... x-inverted.raw
//                                         and deep-a-1e-30-direct.raw ... deep-a-1e-60-inverted.raw
//                                         and prints the lanes and threads they were computed on
//   vortalis-pictures --time LETTERS      prints each picture's time on the plain procedure
//   vortalis-pictures --time-lanes LETTERS   the same, drawn as the program draws it
//
// Either timing may be followed by --size WIDTHxHEIGHT (one of the screen
// modes' sizes; 640x480 by default), --threads N (the program's own number
// of threads by default) and --side SIDE: the picture SIDE wide about the
// formula's basin-boundary point of the deep benchmarks (bench/places.h) in
// place of its default window, for the letters that have one, each time
// followed by the window as the page's address takes it
// (XCORNER,XSIDE,YCORNER,YSIDE).
//
// Standard colours throughout: the inversion mapping is where the C
// libraries' acos, cos and sin come in; in the wider types it needs none.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/bigfloat_decimal.h"
#include "engine/dispatch.h"
#include "engine/picture.h"
#include "platform/headless/session.h"
#include "record/record.h"
#include "render/render.h"

#include "../../bench/places.h"

namespace {

constexpr int repetitions = 3;

int picture_mode = vesa_mode_640x480;
int picture_threads = 0;  // --threads, 0 for the program's own number
double deep_side = 0;     // --side, 0 for the default windows

// The place of the deep benchmarks for formula `letter`, or none.
const Place* place_of(char letter) {
  for (const Place& place : places)
    if (place.letter == letter) return &place;
  return nullptr;
}

// The window --side SIDE about that place, of the screen that is set.
engine::WideWindow deep_window(char letter) {
  return window_at(*place_of(letter), deep_side, state.xres, state.yres);
}

// The picture that the options ask for of formula `letter` on the screen
// that is set.
engine::Picture timed_picture(char letter, bool inversion) {
  const int choice = letter - 'a' + 1;
  if (deep_side > 0)
    return engine::formula_picture(choice, deep_window(letter), state.xres, state.yres, inversion,
                                   engine::Scheme::standard);
  const engine::Window w = engine::default_window(engine::default_group(choice));
  return engine::formula_picture(choice, w.xcorner, w.xside, w.ycorner, w.yside, state.xres,
                                 state.yres, inversion, engine::Scheme::standard);
}

using Drawing = engine::Tally (*)(const engine::Picture& picture, engine::ColumnSink sink);

// The picture of formula `letter`, drawn `times` times on a fresh machine;
// leaves its pixels in `pixels` and returns the fastest drawing's time.
double draw(Drawing drawing, char letter, bool inversion, int times, std::vector<uint8_t>& pixels) {
  pc::headless::Session session;
  state = ProgramState{};
  double fastest_ms = 0;
  session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    state.mode = picture_mode;
    setmode(picture_mode);
    engine::Picture picture = timed_picture(letter, inversion);
    picture.threads = picture_threads;
    for (int k = 0; k < times; ++k) {
      const auto start = std::chrono::steady_clock::now();
      drawing(picture, plot_sink(KeyTest::none));
      const std::chrono::duration<double, std::milli> spent =
          std::chrono::steady_clock::now() - start;
      if (k == 0 || spent.count() < fastest_ms) fastest_ms = spent.count();
    }
    pixels.resize(size_t(state.xres) * size_t(state.yres));
    session.machine().copy_video(0, uint32_t(pixels.size()), pixels.data());
    return 0;
  });
  return fastest_ms;
}

// Deep windows about points of basin boundaries, in two, three and four
// doubles and in BigFloat.
struct Deep {
  char letter;
  const char* x;
  const char* y;
  const char* side;
};

constexpr Deep deep_windows[] = {
    {'a', "0.38397190501464030625464067097505338210911", "-0.78333333333333321490954404", "1e-30"},
    {'a', "0.38397190501464030625464067097505338210911", "-0.78333333333333321490954404", "1e-45"},
    {'g', "0.22548846028260217083368272535934858861862", "-0.78333333333333321490954404", "1e-24"},
    {'a', "0.38397190501464030625464067097505338210911091578872142938505583559",
     "-0.78333333333333321490954404", "1e-60"},
};

// The deep picture at 160 x 120 by the plain procedure, into `pixels`.
void draw_deep(const Deep& d, bool inversion, std::vector<uint8_t>& pixels) {
  constexpr int columns = 160, rows = 120;
  const engine::BigFloat side = engine::read_bigfloat(d.side).value, height = side * 0.75;
  const engine::WideWindow window{engine::read_bigfloat(d.x).value - side * 0.5, side,
                                  engine::read_bigfloat(d.y).value - height * 0.5, height};
  pixels.assign(size_t(columns) * size_t(rows), 0);
  struct Target {
    std::vector<uint8_t>& pixels;
  } target{pixels};
  engine::draw_picture_plain(engine::formula_picture(d.letter - 'a' + 1, window, columns, rows,
                                                     inversion, engine::Scheme::standard),
                             {[](void* context, int col, const int* colors, int count) {
                                auto& t = *static_cast<Target*>(context);
                                for (int row = 0; row < count; ++row)
                                  t.pixels[size_t(row) * columns + size_t(col)] =
                                      uint8_t(colors[row]);
                                return true;
                              },
                              &target});
}

bool write(const std::string& path, const std::vector<uint8_t>& pixels) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written =
      file != nullptr && std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  if (file != nullptr && std::fclose(file) != 0) return false;
  if (!written) std::fprintf(stderr, "vortalis-pictures: cannot write %s\n", path.c_str());
  return written;
}

int write_all(const std::string& directory) {
  std::printf("lanes: %s\nthreads: %d\n", engine::kernels_for(engine::Lanes::best).name,
              engine::computing_threads(picture_threads));
  std::vector<uint8_t> pixels;
  for (const engine::Formula& f : engine::catalogue)
    for (bool inversion : {false, true}) {
      draw(engine::draw_picture, f.letter, inversion, 1, pixels);
      if (!write(directory + "/" + f.letter + (inversion ? "-inverted.raw" : "-direct.raw"),
                 pixels))
        return 1;
    }
  for (const Deep& d : deep_windows)
    for (bool inversion : {false, true}) {
      draw_deep(d, inversion, pixels);
      if (!write(directory + "/deep-" + d.letter + "-" + d.side +
                     (inversion ? "-inverted.raw" : "-direct.raw"),
                 pixels))
        return 1;
    }
  return 0;
}

// The options after --time's letters; false when one is not understood.
bool read_timing_options(int count, char** options) {
  for (int i = 0; i + 1 < count; i += 2) {
    const std::string option = options[i], value = options[i + 1];
    if (option == "--threads") {
      picture_threads = std::atoi(value.c_str());
      continue;
    }
    if (option == "--side") {
      deep_side = std::atof(value.c_str());
      if (!(deep_side > 0)) return false;
      continue;
    }
    if (option != "--size") return false;
    const auto mode = std::find_if(std::begin(resolutions), std::end(resolutions), [&](auto& m) {
      return value == std::to_string(m.xres) + "x" + std::to_string(m.yres);
    });
    if (mode == std::end(resolutions)) return false;
    picture_mode = mode->mode;
  }
  return count % 2 == 0;
}

int time_each(Drawing drawing, const char* letters) {
  std::vector<uint8_t> pixels;
  for (const char* c = letters; *c != '\0'; ++c) {
    if (*c < 'a' || *c > 'x') continue;
    if (deep_side == 0) {
      std::printf("%c %.1f ms\n", *c, draw(drawing, *c, false, repetitions, pixels));
      continue;
    }
    if (place_of(*c) == nullptr) continue;
    const double ms = draw(drawing, *c, false, repetitions, pixels);
    std::string window;
    for (const std::string& value : recorded_window(deep_window(*c), state.xres, state.yres))
      window += (window.empty() ? "" : ",") + value;
    std::printf("%c %.1f ms %s\n", *c, ms, window.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool timing = argc >= 3 && read_timing_options(argc - 3, argv + 3);
  if (timing && std::strcmp(argv[1], "--time") == 0)
    return time_each(engine::draw_picture_plain, argv[2]);
  if (timing && std::strcmp(argv[1], "--time-lanes") == 0)
    return time_each(engine::draw_picture, argv[2]);
  if (argc == 2 && argv[1][0] != '-') return write_all(argv[1]);
  std::fputs(
      "usage: vortalis-pictures DIRECTORY | --time LETTERS | --time-lanes LETTERS "
      "[--size WIDTHxHEIGHT] [--threads N] [--side SIDE]\n",
      stderr);
  return 2;
}
