// SPDX-License-Identifier: GPL-3.0-or-later
// The fractal type menu: one text screen of two boxes in code page 437 box
// characters, light cyan on blue, and three prompts read one after another:
// the formula letter, the colour scheme and the inversion mapping. Each
// accepted key is echoed in blinking yellow where its letter stands on the
// screen and held there for a second; keys typed meanwhile wait in the
// keyboard queue for the next prompt.
#include "screens/typemenu.h"

#include <string>
#include <vector>

#include "core/exits.h"
#include "core/state.h"
#include "platform/pc.h"

namespace {

constexpr int menu_color = 11;       // light cyan
constexpr int menu_background = 1;   // blue
constexpr int echo_color = 142;      // blinking yellow
constexpr int inversion_color = 13;  // light magenta
constexpr int echo_pause_ms = 1000;

// Code page 437 box-drawing characters.
constexpr char double_horizontal = '\xCD';
constexpr char double_vertical = '\xBA';
constexpr char single_horizontal = '\xC4';
constexpr char single_vertical = '\xB3';
constexpr char double_top_left = '\xC9';
constexpr char double_top_right = '\xBB';
constexpr char double_bottom_left = '\xC8';
constexpr char double_bottom_right = '\xBC';
constexpr char double_single_left = '\xC7';   // ╟
constexpr char double_single_right = '\xB6';  // ╢
constexpr char double_tee_left = '\xCC';      // ╠
constexpr char title_tee_left = '\xB5';       // ╡
constexpr char title_tee_right = '\xC6';      // ╞
constexpr char down_single = '\xD1';          // ╤
constexpr char up_single = '\xCF';            // ╧
constexpr char up_double = '\xCA';            // ╩
constexpr char single_cross = '\xC5';         // ┼
constexpr char title_mark = '\x9D';

const char* const order_words[7] = {"third order",   "fourth order", "fifth order", "sixth order",
                                    "seventh order", "eighth order", "ninth order"};

std::string run(char c, int count) { return std::string(static_cast<size_t>(count), c); }
std::string spaces(int count) { return run(' ', count); }

std::string padded(const std::string& text, int width) {
  return text + spaces(width - static_cast<int>(text.size()));
}

// Every line of both boxes starts and ends with one space around its frame.
std::string framed(char left, const std::string& inside, char right) {
  return " " + std::string(1, left) + inside + std::string(1, right) + " ";
}

std::string entry(char letter, const char* word) { return std::string(1, letter) + ": " + word; }

struct Line {
  int column, row;
  std::string text;
};

std::vector<Line> menu_lines() {
  std::vector<Line> lines = {
      {12, 3,
       framed(double_top_left,
              run(double_horizontal, 26) + title_tee_left + title_mark + title_tee_right +
                  run(double_horizontal, 26),
              double_top_right)},
      {12, 4,
       framed(double_vertical, spaces(12) + "NEWTON'S METHOD FRACTAL PROGRAM" + spaces(12),
              double_vertical)},
      {12, 5, framed(double_single_left, run(single_horizontal, 55), double_single_right)},
      {12, 6,
       framed(double_vertical,
              spaces(6) + "SELECT FRACTAL TYPE  (ESC TO QUIT PROGRAM):" + spaces(6),
              double_vertical)},
      {5, 7,
       framed(double_top_left,
              run(double_horizontal, 6) + up_double + run(double_horizontal, 14) + down_single +
                  run(double_horizontal, 40) + up_double + run(double_horizontal, 6),
              double_top_right)},
      {5, 8,
       framed(double_vertical,
              spaces(6) + "Standard" + spaces(7) + single_vertical + spaces(8) +
                  "Arbitrary aesthetic variations" + spaces(9),
              double_vertical)},
      {5, 9,
       framed(double_single_left,
              run(single_horizontal, 21) + single_cross + run(single_horizontal, 47),
              double_single_right)},
  };
  for (int k = 1; k <= 7; ++k) {
    const char* word = order_words[k - 1];
    lines.push_back({5, 9 + k,
                     framed(double_vertical,
                            spaces(2) + padded(entry(static_cast<char>('a' + k - 1), word), 19) +
                                single_vertical + spaces(3) +
                                padded(entry(static_cast<char>('h' + k - 1), word), 24) +
                                padded(entry(static_cast<char>('o' + k - 1), word), 20),
                            double_vertical)});
  }
  lines.push_back({5, 17,
                   framed(double_tee_left,
                          run(double_horizontal, 21) + up_single + run(double_horizontal, 25) +
                              double_top_right + spaces(1) + padded("v: fourth", 20),
                          double_vertical)});
  lines.push_back(
      {5, 18,
       framed(double_vertical, spaces(47) + double_vertical + spaces(1) + padded("w: sixth", 20),
              double_vertical)});
  lines.push_back(
      {5, 19,
       framed(double_vertical, spaces(47) + double_vertical + spaces(1) + padded("x: eighth", 20),
              double_vertical)});
  lines.push_back({5, 20,
                   framed(double_bottom_left,
                          run(double_horizontal, 47) + up_double + run(double_horizontal, 21),
                          double_bottom_right)});
  return lines;
}

void write(int column, int row, const std::string& text) {
  pc::gotoxy(column, row);
  pc::cprintf("%s", text.c_str());
}

// The accepted key shown in blinking yellow on its own letter, for a second.
void echo(int key, int column, int row) {
  pc::textcolor(echo_color);
  pc::gotoxy(column, row);
  pc::cprintf("%c", key);
  pc::delay(echo_pause_ms);
}

// The formula number is the key less 96 as a signed byte; only a to x
// pass, with no case folding.
int8_t formula_key() {
  for (;;) {
    int key = pc::getch();
    if (key == pc::key_escape) quit_program();
    int8_t number = static_cast<int8_t>(key - 96);
    if (number >= 1 && number <= 24) return number;
    beep();
  }
}

// The key less `offset`, once it lies in low..high.
int16_t flag_key(int offset, int low, int high) {
  for (;;) {
    int key = pc::getch();
    if (key == pc::key_escape) quit_program();
    int16_t value = static_cast<int16_t>(key - offset);
    if (value >= low && value <= high) return value;
    beep();
  }
}

// Where a formula's letter stands in the menu.
void echo_place(int number, int& column, int& row) {
  if (number < 8) {
    column = 9;
    row = number + 9;
  } else if (number > 7 && number < 15) {
    column = 32;
    row = number + 2;
  } else {
    column = 56;
    row = number - 5;
  }
}

}  // namespace

int8_t whichnewton() {
  pc::textbackground(0);
  pc::clrscr();
  pc::textcolor(menu_color);
  pc::textbackground(menu_background);
  for (const Line& line : menu_lines()) write(line.column, line.row, line.text);

  int8_t number = formula_key();
  int column = 0, row = 0;
  echo_place(number, column, row);
  echo(number + 96, column, row);

  pc::textcolor(menu_color);
  write(9, 18, "Select color scheme:  a: standard");
  write(31, 19, "b: level decomposition");
  state.colorflag = flag_key(96, 1, 2);
  echo(state.colorflag + 96, 31, state.colorflag + 17);

  // The inversion prompt covers the colour prompt exactly.
  pc::textcolor(inversion_color);
  write(9, 18, "Inversion mapping? :   a: no     ");
  write(31, 19, " b: yes               ");
  state.invflag = flag_key(97, 0, 1);
  echo(state.invflag + 97, 32, state.invflag + 18);

  return number;
}
