// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics mode menu: a framed text screen of the five modes, a letter
// read, echoed in blinking yellow for a second, and the mode refused with
// its reasons (not in the VESA BIOS's list, too little video memory) until
// one the adapter can show is chosen. Without a VESA BIOS there is no menu:
// a notice, once a run, that mode 13h will be used.
#include "screens/modemenu.h"

#include <initializer_list>

#include "core/exits.h"
#include "core/state.h"
#include "display/video.h"
#include "platform/pc.h"

namespace {

// Options a to e, each shown in row 11 + its place: the resolutions in
// their order.
constexpr int option_count = sizeof resolutions / sizeof resolutions[0];

constexpr int frame_character = 219;
constexpr int frame_left = 10, frame_right = 71, frame_top = 6, frame_bottom = 20;
constexpr int frame_bar_length = 63;  // from column 10 to 72, one past the right side
constexpr int line_column = 12;
constexpr int line_width = 59;
constexpr int echo_column = 20;
constexpr int first_option_row = 11;
constexpr int message_column = 20, message_row = 18;
constexpr int echo_pause_ms = 1000;
constexpr int refusal_pause_ms = 2000;

struct MenuLine {
  int row;
  int color, background;
  const char* text;
};

// clang-format off
constexpr MenuLine menu_lines[] = {
  // row colour back text
  {7,  13, 4, "                                                           "},
  {8,  13, 4, "     SELECT GRAPHICS MODE     (ESC TO QUIT PROGRAM):       "},
  {9,  13, 4, "                                                           "},
  {10, 11, 1, "                                                           "},
  {11, 11, 1, "        a: VGA 13H            ( 320 x 200 x 256)           "},
  {12, 11, 1, "        b: SVGA VESA 101H    (  640 x 480 x 256)           "},
  {13, 11, 1, "        c: SVGA VESA 103H    (  800 x 600 x 256)           "},
  {14, 11, 1, "        d: SVGA VESA 105H    ( 1024 x 768 x 256)           "},
  {15, 11, 1, "        e: SVGA VESA 107H    (1280 x 1024 x 256)           "},
  {16, 11, 1, "                                                           "},
  {17, 11, 2, "                                                           "},
  {18, 11, 2, "                                                           "},
  {19, 11, 2, "                                                           "},
};
// clang-format on

constexpr bool all_lines_fit() {
  for (const MenuLine& line : menu_lines) {
    int length = 0;
    while (line.text[length] != '\0') ++length;
    if (length != line_width) return false;
  }
  return true;
}
static_assert(all_lines_fit(), "every menu line is 59 characters wide");

void draw_menu() {
  pc::setcursortype(pc::cursor_hidden);
  pc::textcolor(14);
  pc::textbackground(4);
  for (int row : {frame_top, frame_bottom}) {
    pc::gotoxy(frame_left, row);
    for (int k = 0; k < frame_bar_length; ++k) pc::cprintf("%c", frame_character);
  }
  for (int row = frame_top + 1; row < frame_bottom; ++row) {
    for (int column : {frame_left, frame_right}) {
      pc::gotoxy(column, row);
      pc::cprintf("%c", frame_character);
    }
  }
  for (const MenuLine& line : menu_lines) {
    pc::textcolor(line.color);
    pc::textbackground(line.background);
    pc::gotoxy(line_column, line.row);
    pc::cprintf("%s", line.text);
  }
  pc::textbackground(1);
}

// The option chosen, 0 for a to 4 for e; ESC ends the program.
int menu_key() {
  for (;;) {
    int key = pc::getch();
    if (key == pc::key_escape) quit_program();
    if (key >= 'A' && key <= 'A' + option_count - 1) key += 'a' - 'A';
    if (key >= 'a' && key <= 'a' + option_count - 1) return key - 'a';
    beep();
  }
}

void echo(int option) {
  pc::textcolor(142);
  pc::gotoxy(echo_column, first_option_row + option);
  pc::cprintf("%c", 'a' + option);
  pc::textcolor(14);
  pc::textbackground(2);
  pc::delay(echo_pause_ms);
}

void refuse(const char* message, int mode) {
  pc::gotoxy(message_column, message_row);
  pc::cprintf(message, mode);
  pc::delay(refusal_pause_ms);
}

// True when the adapter can show the mode; otherwise says why.
bool usable(int mode) {
  if (mode < first_vesa_mode) return true;
  bool fine = true;
  if (!mode_listed(static_cast<uint16_t>(mode))) {
    refuse("Mode %XH is not supported :-(", mode);
    fine = false;
  }
  if ((mode > first_vesa_mode && state.memoryblocks < 8) ||
      (mode == vesa_mode_1024x768 && state.memoryblocks < 12) ||
      (mode == vesa_mode_1280x1024 && state.memoryblocks < 20)) {
    refuse("Not enough video memory for mode %XH", mode);
    fine = false;
  }
  return fine;
}

void no_vesa_notice() {
  if (state.selectcounter != 0) return;
  state.selectcounter = 1;
  pc::printf("\nNo VESA BIOS detected - Using mode 13H (320 x 200 x 256)");
  pc::printf("\nPress any key to continue; press Esc to quit.");
  if (pc::getch() == pc::key_escape) {
    altgetpixelmessage();
    pc::exit(0);
  }
}

}  // namespace

void selectmode() {
  setmode(pc::bios_mode_text);
  if (state.vesaflag == 0) {
    state.mode = pc::bios_mode_vga;
    no_vesa_notice();
    return;
  }
  for (;;) {
    draw_menu();
    const int option = menu_key();
    echo(option);
    state.mode = static_cast<int16_t>(resolutions[option].mode);
    if (usable(state.mode)) return;
  }
}
