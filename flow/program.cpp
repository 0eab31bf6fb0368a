// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, and the main loop with its accept prompt and review keys. A
// pass may start at a place that the front door gives (Doorway::start) in
// place of the type menu and the parameter entry, once the mode is chosen.
#include "flow/program.h"

#include <optional>
#include <vector>

#include "core/exits.h"
#include "core/state.h"
#include "display/clicks.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "flow/explore.h"
#include "flow/private/place.h"
#include "render/title.h"
#include "gif/save.h"
#include "platform/pc.h"
#include "render/render.h"
#include "screens/intro.h"
#include "screens/modemenu.h"
#include "screens/paramentry.h"
#include "screens/report.h"
#include "screens/typemenu.h"

namespace {

// The pointers to members let one loop serve all four numbers: deflt names the state field
// offered, value the one that receives the limited entry.
struct Field {
  int row;
  const char* label;
  double ProgramState::*deflt;
  double ProgramState::*value;
  engine::Limit limit;
};

const Field fields[] = {
    {7, "xcorner ==>", &ProgramState::d1, &ProgramState::xcorner, engine::xcorner_limit},
    {8, "xside ====>", &ProgramState::d2, &ProgramState::xside, engine::xside_limit},
    {9, "ycorner ==>", &ProgramState::d3, &ProgramState::ycorner, engine::ycorner_limit},
    {10, "yside ====>", &ProgramState::d4, &ProgramState::yside, engine::yside_limit},
};

// `g` or `G` as the first or second character of the first argument.
void read_switch(int argc, char** argv) {
  if (argc < 2) return;
  const char* argument = argv[1];
  auto is_g = [](char c) { return c == 'g' || c == 'G'; };
  // The NUL test keeps argument[1] from being read past the end of an empty argument; g, -g and /G
  // all count.
  if (is_g(argument[0]) || (argument[0] != '\0' && is_g(argument[1]))) state.altgetpixel = 1;
}

void enter_fields() {
  pc::textcolor(1);
  for (const Field& field : fields) {
    pc::gotoxy(17, field.row);
    pc::cprintf("%s", field.label);
    // The default comes from d1 to d4 on each round, so after b the fields return to the group's
    // window, not to what was typed.
    state.*field.value =
        engine::limited(field.limit, floatinput(29, field.row, 15, state.*field.deflt));
  }
}

// a, b or c, upper case folded; every other key beeps.
int accept_key() {
  for (;;) {
    int key = pc::getch();
    // 65 to 67 are A to C; adding 32 gives 97 to 99, a to c.
    if (key > 64 && key < 68) key += 32;
    if (key == 'a' || key == 'b' || key == 'c') return key;
    beep();
  }
}

void enter_window() {
  for (;;) {
    enter_fields();
    pc::textcolor(4);
    pc::gotoxy(17, 11);
    pc::cprintf("a: Accept entries  b: Start over  c: Quit program");
    int key = accept_key();
    if (key == 'a') return;
    if (key == 'c') quit_program();
    for (int row = 7; row <= 11; ++row) {
      pc::gotoxy(17, row);
      // The prompt is 49 characters long, so 50 blanks from column 17 wipe it whole.
      pc::cprintf("%50s", "");
    }
  }
}

void load_defaults() {
  const engine::Window window = engine::default_window(engine::default_group(state.choice));
  state.d1 = window.xcorner;
  state.d2 = window.xside;
  state.d3 = window.ycorner;
  state.d4 = window.yside;
}

// The picture of `place` in force, as the menus and the parameter entry
// leave theirs: its formula, scheme, inversion and exact window.
void take_place(const Recorded& place) {
  state.choice = int8_t(place.choice);
  state.colorflag = int16_t(place.scheme);
  state.invflag = place.invflag ? 1 : 0;
  load_defaults();
  set_window(engine::read_window(place.window));
  // A place kept with a step limit of its own comes back with it.
  if (place.steps != engine::step_limit) state.steps = place.steps;
}

// The picture of the window in force: through the formula's renderer, of
// the window's doubles as typed, or of a place taken at any depth.
void picture(bool of_a_place) {
  setmode(state.mode);
  setpalette(&engine::palette[0][0]);
  cls(background_color);
  if (!of_a_place) {
    renderer_of(state.choice)(state.xcorner, state.xside, state.ycorner, state.yside);
    return;
  }
  // A place that doubles draw at this size is held as its doubles, as a
  // window typed in is, and as vortalis-render holds it.
  const engine::WideWindow place = window_in_force();
  if (engine::precision_needed(place, state.xres, state.yres) == engine::Precision::doubles)
    set_window(engine::wide_window(engine::double_window(place)));
  draw_window(state.choice, window_in_force());
}

// The picture as it was explored to, back on the screen in its colours
// after the report or the cycling, to explore it again.
void back_to(const std::vector<uint8_t>& picture) {
  put_frame(picture.data(), 0);
  setpalette(&engine::palette[0][0]);
}

// The key that stopped the picture, or the first one after it, which the
// mouse may come before; and a click on the report or on the cycling
// picture, which goes back to exploring it.
void review(const Doorway& doorway) {
  Exploration exploration(doorway);
  std::vector<uint8_t> explored(size_t(state.xres) * size_t(state.yres));
  for (;;) {
    int key = exploration.until_key();
    take_frame(explored.data());
    if (key == pc::key_enter) {
      forget_clicks();
      cycle(picture_clicked);
      if (!pc::kbhit()) {
        back_to(explored);
        continue;
      }
      key = pc::getch();
    }
    if (key == pc::key_tab) save2gif();
    if (!showparameters()) return;
    back_to(explored);
  }
}

void pass(const Doorway& doorway, std::optional<Recorded>& start) {
  pc::clrscr();
  show_no_place();
  selectmode();
  const bool of_a_place = start.has_value();
  if (of_a_place) {
    take_place(*start);
    start.reset();
  } else {
    state.choice = whichnewton();
    load_defaults();
    inputscreen();
    enter_window();
  }
  picture(of_a_place);
  if (doorway.placed) doorway.placed(place_in_force());
  review(doorway);
  setmode(pc::bios_mode_text);
}

}  // namespace

int run_program(int argc, char** argv, const Doorway& doorway) {
  state = ProgramState{};
  state.render_threads = doorway.render_threads;
  state.steps = doorway.steps;
  read_switch(argc, argv);
  state.font = pc::bios_fontpointer(pc::bios_font_8x16);
  if (initvesa() != 0) state.vesaflag = 1;
  getansiforeground();
  intro();
  std::optional<Recorded> start = doorway.start;
  for (;;) pass(doorway, start);
}

std::optional<int> step_limit_of(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  int limit = 0;
  for (const char digit : text) limit = limit * 10 + (digit - '0');
  if (limit < engine::least_step_limit || limit > engine::most_step_limit) return std::nullopt;
  return limit;
}
