// SPDX-License-Identifier: GPL-3.0-or-later
// VORTALIS in a web page: the program on the web front-end, built to
// WebAssembly (scripts/web). The page passes its query as the command line,
// so index.html?g selects the BIOS pixel reader. One argument is the page's
// own: threads=N (index.html?threads=1&g) computes pictures on N threads
// instead of one for each processor that the browser reports.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flow/program.h"
#include "platform/web/frontend.h"

namespace {

constexpr const char* threads_option = "threads=";

// The program's arguments, the page's own taken out; `threads` from
// threads=N, 0 without it.
std::vector<char*> take_page_options(int argc, char** argv, int& threads) {
  std::vector<char*> program;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], threads_option, std::strlen(threads_option)) == 0)
      threads = std::atoi(argv[i] + std::strlen(threads_option));
    else
      program.push_back(argv[i]);
  }
  program.push_back(nullptr);
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments outlive main, which returns at once where the program
  // has a thread of its own.
  static int threads = 0;
  static std::vector<char*> arguments = take_page_options(argc, argv, threads);
  pc::web::start([] { return run_program(int(arguments.size()) - 1, arguments.data(), threads); });
  return 0;
}
