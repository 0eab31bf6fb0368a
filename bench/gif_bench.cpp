// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF coder beside giflib's encoder on the same 1280 x 1024 picture, both
// writing to memory; and the whole save as the program runs it on the
// headless machine (pixels read through the window, edge marks, the file).
// Two pictures: 0, the tests' sample (tests/newton_picture.h), Newton's
// method for z^3 - 1 with noise where the basins meet; 1, the program's own
// third-order picture over its default window.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/lzw.h"
#include "gif/save.h"
#include "platform/headless/session.h"
#include "render/render.h"
#include "tests/newton_picture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int width = 1280, height = 1024;

// A user who answers every key wait at once.
class Prompt : public pc::headless::Session {
 public:
  void await_key() override { machine().press(' '); }
};

// Mode 107h as the main loop sets it up before a picture.
void graphics() {
  state = ProgramState{};
  state.font = pc::bios_fontpointer(6);
  if (initvesa() != 0) state.vesaflag = 1;
  state.mode = 0x107;
  setmode(state.mode);
  setpalette(&engine::palette[0][0]);
  cls(120);
}

Bytes rendered_picture() {
  Bytes p(static_cast<size_t>(width) * height);
  Prompt session;
  session.run([&] {
    graphics();
    compthird(-1.6, 3.2, -1.2, 2.4);
    return 0;
  });
  session.machine().copy_video(0, static_cast<uint32_t>(p.size()), p.data());
  return p;
}

const Bytes& picture(int64_t which) {
  static const Bytes pictures[] = {newton_picture(width, height), rendered_picture()};
  return pictures[which];
}

void append(void* context, const uint8_t* bytes, size_t count) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), bytes, bytes + count);
}

void Coder(benchmark::State& bench) {
  const Bytes& pixels = picture(bench.range(0));
  Bytes out;
  out.reserve(pixels.size());
  for (auto _ : bench) {
    out.clear();
    std::optional<engine::LzwCoder> coder = engine::LzwCoder::make();
    coder->begin({append, &out});
    for (int y = 0; y < height; ++y)
      coder->code(pixels.data() + static_cast<size_t>(y) * width, width);
    coder->end();
    benchmark::DoNotOptimize(out.data());
  }
  bench.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(Coder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int giflib_append(GifFileType* gif, const GifByteType* bytes, int count) {
  append(gif->UserData, bytes, static_cast<size_t>(count));
  return count;
}

void Giflib(benchmark::State& bench) {
  Bytes pixels = picture(bench.range(0));  // giflib takes its lines as non-const
  Bytes out;
  out.reserve(pixels.size());
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (auto _ : bench) {
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, giflib_append, &error);
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    for (int y = 0; y < height; ++y)
      EGifPutLine(gif, pixels.data() + static_cast<size_t>(y) * width, width);
    EGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(out.data());
  }
  GifFreeMapObject(map);
  bench.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(Giflib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole save in mode 107h: getpixel, the coder, the marks, the file.
void Save(benchmark::State& bench) {
  Prompt session;
  const Bytes& pixels = picture(bench.range(0));
  session.run([&] {
    graphics();
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) plot(i, j, pixels[static_cast<size_t>(j) * width + i]);
    std::string directory = "/tmp/vortalis-gif-bench-XXXXXX";
    if (mkdtemp(directory.data()) == nullptr || chdir(directory.c_str()) != 0) return 1;
    for (auto _ : bench) {
      save2gif();
      std::remove(state.gifname);
    }
    rmdir(directory.c_str());
    return 0;
  });
}
BENCHMARK(Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
