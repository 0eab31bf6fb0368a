// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, and the main loop with its accept prompt and review keys.
#include "flow/program.h"

#include "core/exits.h"
#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "flow/explore.h"
#include "gif/save.h"
#include "platform/pc.h"
#include "render/render.h"
#include "screens/intro.h"
#include "screens/modemenu.h"
#include "screens/paramentry.h"
#include "screens/report.h"
#include "screens/typemenu.h"

namespace {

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
  if (is_g(argument[0]) || (argument[0] != '\0' && is_g(argument[1]))) state.altgetpixel = 1;
}

void enter_fields() {
  pc::textcolor(1);
  for (const Field& field : fields) {
    pc::gotoxy(17, field.row);
    pc::cprintf("%s", field.label);
    state.*field.value =
        engine::limited(field.limit, floatinput(29, field.row, 15, state.*field.deflt));
  }
}

// a, b or c, upper case folded; every other key beeps.
int accept_key() {
  for (;;) {
    int key = pc::getch();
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
      pc::cprintf("%50s", "");
    }
  }
}

void picture() {
  setmode(state.mode);
  setpalette(&engine::palette[0][0]);
  cls(background_color);
  renderer_of(state.choice)(state.xcorner, state.xside, state.ycorner, state.yside);
}

// The key that stopped the picture, or the first one after it, which the
// mouse may come before.
void review() {
  int key = explore_until_key();
  if (key == pc::key_enter) {
    cycle();
    key = pc::getch();
  }
  if (key == pc::key_tab) save2gif();
  showparameters();
}

void pass() {
  pc::clrscr();
  selectmode();
  state.choice = whichnewton();
  const engine::Window window = engine::default_window(engine::default_group(state.choice));
  state.d1 = window.xcorner;
  state.d2 = window.xside;
  state.d3 = window.ycorner;
  state.d4 = window.yside;
  inputscreen();
  enter_window();
  picture();
  review();
  setmode(pc::bios_mode_text);
}

}  // namespace

int run_program(int argc, char** argv, int render_threads) {
  state = ProgramState{};
  state.render_threads = render_threads;
  read_switch(argc, argv);
  state.font = pc::bios_fontpointer(pc::bios_font_8x16);
  if (initvesa() != 0) state.vesaflag = 1;
  getansiforeground();
  intro();
  for (;;) pass();
}
