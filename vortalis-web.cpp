// SPDX-License-Identifier: GPL-3.0-or-later
// VORTALIS in a web page: the program on the web front-end, built to
// WebAssembly (scripts/web). The page passes its query as the command line,
// so index.html?g selects the BIOS pixel reader. Two arguments are the
// page's own: threads=N (index.html?threads=1&g) computes pictures on N
// threads instead of one for each processor that the browser reports, and
// steps=N (index.html?steps=4096) lets a pixel make up to N updates, 16 to
// 65536, instead of 256; another value is told on the console and left
// out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "flow/program.h"
#include "platform/web/frontend.h"

namespace {

constexpr const char* threads_option = "threads=";
constexpr const char* steps_option = "steps=";

bool is_option(const char* argument, const char* option) {
  return std::strncmp(argument, option, std::strlen(option)) == 0;
}

// The program's arguments, the page's own taken out into `settings`.
std::vector<char*> take_page_options(int argc, char** argv, RunSettings& settings) {
  std::vector<char*> program;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && is_option(argv[i], threads_option)) {
      settings.render_threads = std::atoi(argv[i] + std::strlen(threads_option));
    } else if (i > 0 && is_option(argv[i], steps_option)) {
      const std::optional<int> steps = step_limit_of(argv[i] + std::strlen(steps_option));
      if (steps)
        settings.steps = *steps;
      else
        std::fprintf(stderr, "vortalis: %s is no step limit (steps=16 to steps=65536)\n", argv[i]);
    } else {
      program.push_back(argv[i]);
    }
  }
  program.push_back(nullptr);
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments outlive main, which returns at once where the program
  // has a thread of its own.
  static RunSettings settings;
  static std::vector<char*> arguments = take_page_options(argc, argv, settings);
  pc::web::start([] { return run_program(int(arguments.size()) - 1, arguments.data(), settings); });
  return 0;
}
