// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter report: the formula letter and the window in force, drawn in
// the brightest colour on a black band over the finished picture, until a
// key. The space flag of "% .14f" lines the decimal points up.
//
// A window deeper than the doubles can draw is shown with as many decimals
// as place each of its pixels (engine/wide_window.h), computed from its
// exact values: the corners as decimals, the sides in e-notation with the
// same digits (1.60193e-53), and below them, when a fifth of the picture's
// pixels took every step, a notice of it. The band then grows up the
// screen and across it as far as the character grid allows: a value too
// long for its line goes on in the lines below, its digits under its first
// decimals.
//
// The report waits for its key, or for a click on the picture, which goes
// back to exploring it.
#include "screens/report.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/clicks.h"
#include "display/graphtext.h"
#include "display/palette.h"
#include "engine/bigfloat_decimal.h"
#include "platform/pc.h"
#include "render/title.h"

namespace {

constexpr int band_column = 5, band_first_row = 17, band_last_row = 23;
constexpr int band_width = 32;
constexpr int text_column = 7;
constexpr int band_background = 0;

struct Line {
  int row;
  const char* format;
  double ProgramState::*value;
};

// clang-format off
const Line values[] = {
  // row format                  value
  {19, "xcorner: % .14f ", &ProgramState::xcorner},
  {20, "xside  : % .14f ", &ProgramState::xside},
  {21, "ycorner: % .14f ", &ProgramState::ycorner},
  {22, "yside  : % .14f ", &ProgramState::yside},
};
// clang-format on

void draw_band(int first_row, int last_row, int width, int att) {
  const std::string blank(size_t(width), ' ');
  for (int row = first_row; row <= last_row; ++row)
    drawtext(blank.c_str(), band_column, row, att, band_background);
}

// The window's doubles, as every report of them has been.
void report_of_doubles(int att) {
  // The window is limited to two integer digits, so a line needs 28 bytes;
  // snprintf keeps any value inside the buffer all the same.
  char buffer[40];
  draw_band(band_first_row, band_last_row, band_width, att);
  std::snprintf(buffer, sizeof buffer, "formula: %c ", state.choice + 96);
  drawtext(buffer, text_column, 18, att, band_background);
  for (const Line& line : values) {
    std::snprintf(buffer, sizeof buffer, line.format, state.*line.value);
    drawtext(buffer, text_column, line.row, att, band_background);
  }
}

// ---- A deep window -------------------------------------------------------------------

// The character grid of the mode: 8 x 16 cells, or the standard output's
// 8 x 8 in mode 13h.
int grid_columns() { return state.xres / 8; }
int grid_rows() { return state.yres / (state.mode == pc::bios_mode_vga ? 8 : 16); }

// The labels are as wide as "xcorner: "; a value starts with its sign (or
// a space), at most two digits and the point.
constexpr int label_width = 9, widest_integer_part = 4;

// A decimal of the fixed form below 1, as "-0.000160193", in e-notation
// with the same digits from the first that is not 0: "-1.60193e-4". A
// value of 1 or more, or 0, as it is.
std::string e_notation(const std::string& fixed) {
  const size_t sign = fixed.front() == '-' ? 1 : 0;
  if (fixed.compare(sign, 2, "0.") != 0) return fixed;
  const size_t first = fixed.find_first_not_of('0', sign + 2);
  if (first == std::string::npos) return fixed;
  std::string digits = fixed.substr(first);
  if (digits.size() > 1) digits.insert(1, ".");
  return fixed.substr(0, sign) + digits + "e-" + std::to_string(first - sign - 1);
}

// The lines of one value: label and value, then the decimals that did not
// fit, `per_line` at a time, each line ending in a space as the first does;
// a side in e-notation.
std::vector<std::string> value_lines(const char* label, const engine::BigFloat& value, bool side,
                                     int decimals, int per_line) {
  std::string text = engine::fixed_decimal_text(value, decimals);
  if (side) text = e_notation(text);
  if (text.front() != '-') text.insert(0, " ");
  const size_t point = text.find('.') + 1;
  const std::string indent(size_t(label_width) + point, ' ');
  std::vector<std::string> lines{label + text.substr(0, point + size_t(per_line)) + " "};
  for (size_t at = point + size_t(per_line); at < text.size(); at += size_t(per_line))
    lines.push_back(indent + text.substr(at, size_t(per_line)) + " ");
  return lines;
}

// `text` in lines of at most `width` characters, broken at its spaces,
// each ending in a space as the report's lines do.
std::vector<std::string> wrapped(const std::string& text, int width) {
  std::vector<std::string> lines{""};
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    if (!lines.back().empty() && lines.back().size() + word.size() + 1 > size_t(width))
      lines.emplace_back();
    lines.back() += word + " ";
    at = end + 1;
  }
  return lines;
}

void report_of_depth(const engine::WideWindow& window, int att) {
  const int decimals = engine::report_decimals(window, state.xres, state.yres);
  // The band keeps four free columns on either side, as on the narrowest
  // screen it does, and its text two inside it.
  const int text_width = grid_columns() - 2 * (band_column - 1) - 2 * (text_column - band_column);
  const int per_line = std::max(1, text_width - label_width - widest_integer_part - 1);
  const struct {
    const char* label;
    const engine::BigFloat* value;
    bool side;
  } shown[] = {
      {"xcorner: ", &window.xcorner, false},
      {"xside  : ", &window.xside, true},
      {"ycorner: ", &window.ycorner, false},
      {"yside  : ", &window.yside, true},
  };
  char formula[16];
  std::snprintf(formula, sizeof formula, "formula: %c ", state.choice + 96);
  std::vector<std::string> lines{formula};
  for (const auto& line : shown)
    for (std::string& text : value_lines(line.label, *line.value, line.side, decimals, per_line))
      lines.push_back(std::move(text));
  const std::string notice = steps_notice();
  if (!notice.empty()) {
    lines.emplace_back();
    for (std::string& text : wrapped(notice, text_width)) lines.push_back(std::move(text));
  }

  // A blank row above and below the lines; the band ends on today's last
  // row while it fits above it, else as low as the grid goes.
  const int rows_needed = int(lines.size()) + 2;
  const int last_row = std::min(grid_rows(), std::max(band_last_row, rows_needed));
  const int first_row = std::max(1, last_row - rows_needed + 1);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  draw_band(first_row, last_row, std::max(band_width, int(longest) + 4), att);
  // Lines that the grid cannot hold are left out from the bottom.
  for (size_t k = 0; k < lines.size() && first_row + 1 + int(k) < last_row; ++k)
    drawtext(lines[k].c_str(), text_column, first_row + 1 + int(k), att, band_background);
}

}  // namespace

bool showparameters() {
  const int att = brightcolor();
  const engine::WideWindow window = window_in_force();
  if (engine::precision_needed(window, state.xres, state.yres) == engine::Precision::doubles)
    report_of_doubles(att);
  else
    report_of_depth(window, att);
  forget_clicks();
  for (;;) {
    if (pc::kbhit()) {
      pc::getch();
      return false;
    }
    if (picture_clicked()) return true;
    pc::halt();
  }
}
