// SPDX-License-Identifier: GPL-3.0-or-later
// web-reference: what the desktop program shows and saves for the keys
// that the web page's test types, to compare the page with.
//
//   web-reference DIRECTORY
//
// runs the program on the headless machine through the intro, mode b
// (640 x 480), formula a with standard colours and no inversion, the four
// default window values and the accept key, and writes the screen as the
// desktop window draws it (platform/output/picture.h) to DIRECTORY/picture.ppm;
// then with the box dragged over it (zoomed.ppm), and with a second box
// dragged over that one to the screen's top left corner (cornered.ppm);
// then again with TAB after the two boxes, which saves DIRECTORY/newton01.gif.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "engine/catalogue.h"
#include "flow/program.h"
#include "platform/headless/session.h"
#include "platform/output/picture.h"

namespace {

constexpr const char* keys_to_the_picture = " baaa\r\r\r\ra";

int run_main(pc::headless::Session& session) {
  state = ProgramState{};
  char name[] = "vortalis";
  char* argv[] = {name, nullptr};
  return session.run([&] { return run_program(1, argv); });
}

// The box that page_test.py drags over the picture: from screen pixel
// (100, 120) to (260, 200).
void drag_the_box(pc::headless::Session& session) {
  session.mouse_drag(pc::mouse_left, 100, 120, 260, 200);
}

// The box that page_test.py then drags from (100, 120) and lets go beside
// the canvas, left of its top row: where the pointer is off the screen, and
// the screen's pixel nearest to it is (0, 0).
void drag_to_the_corner(pc::headless::Session& session) {
  session.mouse_drag(pc::mouse_left, 100, 120, 0, 0);
}

bool write_picture(pc::Machine& machine, const std::string& path) {
  pc::output::Frame frame;
  pc::output::capture(machine, frame);
  const pc::output::ScreenShape shape = frame.shape();
  std::vector<uint32_t> pixels(size_t(shape.width) * size_t(shape.height));
  pc::output::draw(frame, {true, true}, pixels.data(), shape.width);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", shape.width, shape.height);
  bool written = true;
  for (uint32_t p : pixels) {
    const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    written = written && std::fwrite(rgb, 1, 3, file) == 3;
  }
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: web-reference DIRECTORY\n", stderr);
    return 2;
  }
  std::filesystem::current_path(argv[1]);

  // The script runs out where the program waits for the first review key,
  // and again after each box dragged over the picture.
  pc::headless::Session shown, zoomed, cornered;
  shown.type(keys_to_the_picture);
  zoomed.type(keys_to_the_picture);
  drag_the_box(zoomed);
  cornered.type(keys_to_the_picture);
  drag_the_box(cornered);
  drag_to_the_corner(cornered);
  if (run_main(shown) != pc::headless::script_ran_out ||
      !write_picture(shown.machine(), "picture.ppm") ||
      run_main(zoomed) != pc::headless::script_ran_out ||
      !write_picture(zoomed.machine(), "zoomed.ppm") ||
      run_main(cornered) != pc::headless::script_ran_out ||
      !write_picture(cornered.machine(), "cornered.ppm")) {
    std::fputs("web-reference: no picture\n", stderr);
    return 1;
  }

  pc::headless::Session saved;
  saved.type(keys_to_the_picture);
  drag_the_box(saved);
  drag_to_the_corner(saved);
  saved.key(pc::key_tab);
  saved.key(' ');  // after the save's tones
  if (run_main(saved) != pc::headless::script_ran_out || !std::filesystem::exists("newton01.gif")) {
    std::fputs("web-reference: nothing saved\n", stderr);
    return 1;
  }
  return 0;
}
