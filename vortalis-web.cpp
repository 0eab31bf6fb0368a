// VORTALIS in a web page: the program on the web front-end, built to
// WebAssembly (scripts/web). The page passes its query as the command line,
// so index.html?g selects the BIOS pixel reader.
#include "engine/picture.h"
#include "flow/program.h"
#include "platform/web/frontend.h"

int main(int argc, char** argv) {
  // The page has one thread: the renderer computes on the program's.
  engine::set_render_threads(1);
  return pc::web::run([&] { return run_program(argc, argv); });
}
