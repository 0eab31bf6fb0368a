// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-render's command line on any arguments: the input cut at its NUL
// bytes into up to 40 of them. It is read or refused; a refusal and every
// warning is one line with no control character in it and of a line's
// length however long the arguments, since each echoes what it quotes only
// through quoted() (cli/quoting.h). What it reads keeps its limits: the
// picture's size, the window's sides above zero, a film's frames and rate.
//
// --from reads a picture's record: the value after it is replaced by one
// of the files that the target makes in memory at the start (a picture's
// record, a damaged one, no PNG, a pipe), chosen by its first byte, so that
// the fuzzer never opens a file of the machine's.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "cli/options.h"
#include "cli/record.h"
#include "png_bytes.h"

namespace {

constexpr size_t most_arguments = 40;
// A message's line at most: the program's own words and a few quoted values.
constexpr size_t longest_line = 600;

void check(bool holds, const char* what, const std::string& detail) {
  if (holds) return;
  std::fprintf(stderr, "command line: %s: %s\n", what, detail.c_str());
  std::abort();
}

void check_line(const std::string& line) {
  check(line.size() <= longest_line, "a line too long", line.substr(0, 200));
  for (char c : line)
    check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "a control character in", line);
}

// The files that --from is given, made once, each open in this process and
// named through /proc/self/fd: the record that vortalis-render writes for a
// small picture, that record cut short, words, and a pipe.
std::vector<std::string> make_pictures() {
  const char* const made[] = {"vortalis-render", "--formula", "c", "--size", "4x3", "-o", "x.png"};
  const Result<CommandLine> line = read_command_line(7, made);
  if (!line) std::abort();
  const std::string record = png_with_description(describe_picture(line->options), 4, 3);
  std::vector<std::string> names;
  for (const std::string& contents :
       {record, record.substr(0, record.size() / 2), std::string("not a picture")}) {
    const int fd = memfd_create("picture.png", 0);
    if (fd < 0 || write(fd, contents.data(), contents.size()) != ssize_t(contents.size()))
      std::abort();
    names.push_back("/proc/self/fd/" + std::to_string(fd));
  }
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) std::abort();
  names.push_back("/proc/self/fd/" + std::to_string(pipe_ends[0]));
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> pictures = make_pictures();
  std::vector<std::string> arguments = {"vortalis-render"};
  for (size_t at = 0; at <= size && arguments.size() <= most_arguments;) {
    const void* end = std::memchr(data + at, 0, size - at);
    const size_t stop = end == nullptr ? size : size_t(static_cast<const uint8_t*>(end) - data);
    arguments.emplace_back(reinterpret_cast<const char*>(data + at), stop - at);
    at = stop + 1;
  }
  for (size_t k = 1; k + 1 < arguments.size(); ++k)
    if (arguments[k] == "--from") {
      const std::string& chosen = arguments[k + 1];
      arguments[k + 1] = pictures[(chosen.empty() ? 0 : uint8_t(chosen[0])) % pictures.size()];
    }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const Result<CommandLine> line = read_command_line(int(argv.size()), argv.data());
  if (!line) {
    check_line(line.problem().text);
    return 0;
  }
  for (const std::string& warning : line->warnings) check_line(warning);
  if (line->request != Request::render) return 0;
  const Options& options = line->options;
  check(options.width >= 1 && options.width <= largest_side && options.height >= 1 &&
            options.height <= largest_side,
        "a size out of range",
        std::to_string(options.width) + "x" + std::to_string(options.height));
  const engine::BigFloat zero(0.0);
  check(options.window.xside > zero && options.window.yside > zero,
        "a side not above zero", "");
  if (options.zoom)
    check(options.frame_count >= 2 && options.frame_count <= most_frames &&
              options.frames_per_second >= 1 && options.frames_per_second <= most_frames_per_second,
          "a film out of range", std::to_string(options.frame_count));
  return 0;
}
