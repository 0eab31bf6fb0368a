// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter screen and its one-line number editor.
//
// The screen is a shaded backdrop of code page 437 shading characters with a
// red-on-cyan box and its shadow; the main loop writes the field labels and
// the accept prompt into the box's upper part. The editor takes digits,
// signs and points only, so an exponent, "inf" or "nan" can never be typed;
// whatever was typed goes to strtod, and anything it does not read to the end
// is refused and asked for again. The program never calls setlocale, so the
// conversion runs in the C locale and the decimal point is always '.'.
#include "screens/paramentry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/exits.h"
#include "platform/pc.h"

namespace {

constexpr char shade_light = '\xB0';
constexpr char shade_medium = '\xB1';
constexpr char shade_dark = '\xB2';

constexpr int buffer_bytes = 18;
constexpr int refusal_pause_ms = 1000;

std::string run(char c, int count) { return std::string(static_cast<size_t>(count), c); }

void write(int column, int row, const std::string& text) {
  pc::gotoxy(column, row);
  pc::cprintf("%s", text.c_str());
}

void show_default(int xpos, int ypos, double deflt) {
  pc::gotoxy(xpos, ypos);
  pc::cprintf("%.1f [default] ", deflt);
  pc::gotoxy(xpos, ypos);
}

bool accepted(int key) {
  return (key >= '0' && key <= '9') || key == '+' || key == '-' || key == '.' ||
         key == pc::key_enter || key == pc::key_escape;
}

}  // namespace

void inputscreen() {
  // Cleared in whatever background the type menu left (blue), so the
  // outermost columns keep it.
  pc::clrscr();

  pc::textcolor(9);
  pc::textbackground(0);
  const std::string backdrop = run(shade_light, 15) + run(shade_medium, 16) + run(shade_dark, 16) +
                               run(shade_medium, 16) + run(shade_light, 15);
  for (int row = 1; row <= 25; ++row) write(2, row, backdrop);

  // The box's shadow, two columns right and one row down.
  pc::textcolor(1);
  for (int row = 7; row <= 19; ++row) write(69, row, run(shade_light, 2));
  write(15, 20,
        run(shade_light, 2) + run(shade_medium, 16) + run(shade_dark, 16) + run(shade_medium, 16) +
            run(shade_light, 6));

  pc::textcolor(4);
  pc::textbackground(3);
  write(13, 6, " \xC9" + run('\xCD', 52) + "\xBB ");
  for (int row = 7; row <= 18; ++row) write(13, row, " \xBA" + run(' ', 52) + "\xBA ");
  write(13, 19, " \xC8" + run('\xCD', 52) + "\xBC ");
  write(13, 12, " \xC7" + run('\xC4', 52) + "\xB6 ");

  write(17, 13, "For inversion mapping, try doubling the defaults.");
  write(17, 14, "Press ESC to quit program.");
  write(17, 16, "Press ENTER when image is done for color cycling.");
  write(17, 17, "Press TAB with or without cycling for  GIF  save.");
  write(17, 18, "Press any other key to clear screen.");
}

double floatinput(int xpos, int ypos, int length, double deflt) {
  char string[buffer_bytes];
  // The buffer holds at most 18 bytes with its terminator; a longer length
  // would let typing run past it.
  if (length > buffer_bytes) length = buffer_bytes;
  if (length < 1) length = 1;

  int start_xpos = xpos;
  char* end = string;
  for (;;) {
    std::memset(string, 0, static_cast<size_t>(length));
    show_default(xpos, ypos, deflt);
    int counter = 0;

    for (;;) {
      int shift_flag = 0;
      int key = pc::getch();
      string[counter] = static_cast<char>(key);
      if (key == pc::key_backspace) {
        if (counter > 0) {
          --counter;
          --xpos;
          pc::gotoxy(xpos, ypos);
          pc::cprintf(" ");
          pc::gotoxy(xpos, ypos);
          if (counter == 0) show_default(xpos, ypos, deflt);
        }
        continue;
      }
      if (!accepted(key)) shift_flag = 1;
      if (key == pc::key_escape) quit_without_farewell();
      if (key == pc::key_enter) {
        string[counter] = '\0';
        break;
      }
      if (counter == length - 1) shift_flag = 1;
      if (shift_flag == 0) {
        pc::gotoxy(xpos, ypos);
        if (counter > 0) {
          pc::cprintf("%c", key);
        } else {
          // The first character wipes the default text; the cursor then
          // waits where the next one goes.
          pc::cprintf("%c                           ", key);
          pc::gotoxy(xpos + 1, ypos);
        }
        ++xpos;
        ++counter;
      }
    }

    if (string[0] == '\0') return deflt;
    double result = std::strtod(string, &end);
    if (*end == '\0') return result;

    xpos = start_xpos;
    beep();
    pc::gotoxy(xpos, ypos);
    pc::cprintf("Not a valid float");
    pc::delay(refusal_pause_ms);
  }
}
