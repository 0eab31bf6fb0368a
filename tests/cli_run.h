// vortalis-render run as a user runs it, and its files read back: the
// helpers of the tests of tests/cli_*_test.cpp. Each runs the program as a
// child process (with a file-size limit when asked), collects what it
// writes, and reads PNG files through libpng and GIF files through giflib.
#pragma once

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/image.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "engine/catalogue.h"
#include "engine/palette.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---- Running the program --------------------------------------------------------

struct Outcome {
  int status;  // exit status, or 128 + the signal that ended it
  std::string out, err;
};

// A started run, for tests that interrupt it.
struct Child {
  pid_t pid;
  int outfd, errfd;
};

Child start(const std::vector<std::string>& arguments, rlim_t filesizelimit = RLIM_INFINITY) {
  std::vector<std::string> words = {VORTALIS_RENDER};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what is safe between fork and exec.
    const int dev_null = open("/dev/null", O_RDONLY);
    dup2(dev_null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // As from an interactive shell, whatever this test was started from.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    if (filesizelimit != RLIM_INFINITY) {
      rlimit limit{filesizelimit, filesizelimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  return Child{pid, out[0], err[0]};
}

// The longest any run of these tests may take, under the sanitizers too.
constexpr int longest_run_ms = 180'000;

// What the run wrote and how it ended. A run still going after
// longest_run_ms is a fault: it is killed and the test fails saying so.
Outcome finish(Child child) {
  Outcome outcome{};
  pollfd fds[2] = {{child.outfd, POLLIN, 0}, {child.errfd, POLLIN, 0}};
  int open = 2;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(longest_run_ms);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << "vortalis-render did not end within " << longest_run_ms / 1000
                    << " s: killed";
      kill(child.pid, SIGKILL);
      for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
      break;
    }
    poll(fds, 2, int(left.count()));
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      } else {
        (k == 0 ? outcome.out : outcome.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(child.pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

Outcome run(const std::vector<std::string>& arguments, rlim_t filesizelimit = RLIM_INFINITY) {
  return finish(start(arguments, filesizelimit));
}

// Names in the directory, so that no temporary file is missed.
std::vector<std::string> listing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- What the files should hold ------------------------------------------------------

// The picture of a command line, computed here in this process.
Bytes expected_pixels(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"vortalis-render"};
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  Options options;
  const CommandLine line = read_command_line(static_cast<int>(argv.size()), argv.data(), options);
  EXPECT_EQ(line.request, Request::render);
  Image image;
  EXPECT_TRUE(allocate_image(image, options.width, options.height));
  Progress quiet;
  render_image(options, image, quiet);
  return Bytes(image.pixels.get(),
               image.pixels.get() + size_t(options.width) * size_t(options.height));
}

// The colour table of rotation `offset` in 8 bits, from the cycling's rule:
// entry z of 1 to 255 shows palette[z + offset], less 255 past 255.
Bytes rotated_table(int offset) {
  Bytes table(768);
  for (int z = 0; z < 256; ++z) {
    int y = z;
    if (z > 0) {
      y = z + offset;
      if (y > 255) y -= 255;
    }
    for (int k = 0; k < 3; ++k) table[size_t(3 * z + k)] = uint8_t(engine::palette[y][k] << 2);
  }
  return table;
}

// ---- PNG through libpng ------------------------------------------------------------

struct PngFile {
  bool read = false;
  uint32_t width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  Bytes palette;  // 3 bytes an entry
  Bytes pixels;
  std::vector<std::pair<std::string, std::string>> texts;
};

PngFile read_png(const fs::path& path) {
  PngFile result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    result.read = false;
    return result;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  result.width = png_get_image_width(png, info);
  result.height = png_get_image_height(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  result.color_type = png_get_color_type(png, info);
  png_colorp colors = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colors, &count) != 0)
    for (int k = 0; k < count; ++k)
      result.palette.insert(result.palette.end(), {colors[k].red, colors[k].green, colors[k].blue});
  result.pixels.resize(size_t(result.width) * result.height);
  for (uint32_t row = 0; row < result.height; ++row)
    png_read_row(png, &result.pixels[size_t(row) * result.width], nullptr);
  png_read_end(png, info);
  png_textp texts = nullptr;
  int text_count = png_get_text(png, info, &texts, nullptr);
  for (int k = 0; k < text_count; ++k) result.texts.emplace_back(texts[k].key, texts[k].text);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  result.read = true;
  return result;
}

std::string png_text(const PngFile& png, const std::string& key) {
  for (const auto& [k, text] : png.texts)
    if (k == key) return text;
  return "";
}

// ---- GIF through giflib ------------------------------------------------------------

struct GifFrame {
  Bytes colors;  // the table in force: local, else global
  Bytes pixels;
  int delay_cs = -1;
  bool local = false;
};

struct GifFile {
  bool read = false;
  std::string signature;
  int width = 0, height = 0;
  std::vector<GifFrame> frames;
  bool loops = false;  // NETSCAPE2.0, loop count 0
  std::string comment;
};

Bytes table(const ColorMapObject* map) {
  Bytes out;
  if (map == nullptr) return out;
  for (int k = 0; k < map->ColorCount; ++k)
    out.insert(out.end(), {map->Colors[k].Red, map->Colors[k].Green, map->Colors[k].Blue});
  return out;
}

GifFile read_gif(const fs::path& path) {
  GifFile result;
  const Bytes bytes = read_file<Bytes>(path);
  if (bytes.size() >= 6) result.signature.assign(bytes.begin(), bytes.begin() + 6);
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return result;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return result;
  }
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  const Bytes global = table(gif->SColorMap);
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& image = gif->SavedImages[k];
    GifFrame frame;
    frame.local = image.ImageDesc.ColorMap != nullptr;
    frame.colors = frame.local ? table(image.ImageDesc.ColorMap) : global;
    frame.pixels.assign(image.RasterBits,
                        image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, k, &control) == GIF_OK) frame.delay_cs = control.DelayTime;
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        result.loops =
            data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
      }
      if (block.Function == COMMENT_EXT_FUNC_CODE)
        result.comment.append(reinterpret_cast<char*>(block.Bytes), size_t(block.ByteCount));
      if (block.Function == CONTINUE_EXT_FUNC_CODE && e > 0 &&
          image.ExtensionBlocks[e - 1].Function == COMMENT_EXT_FUNC_CODE)
        result.comment.append(reinterpret_cast<char*>(block.Bytes), size_t(block.ByteCount));
    }
    result.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  result.read = true;
  return result;
}

}  // namespace
