// The parameter report: the formula letter and the window in force, drawn in
// the brightest colour on a black band over the finished picture, until a
// key. The space flag of "% .14f" lines the decimal points up.
#include "screens/report.h"

#include <cstdio>

#include "core/state.h"
#include "display/graphtext.h"
#include "display/palette.h"
#include "platform/pc.h"

namespace {

constexpr int band_column = 5, band_first_row = 17, band_last_row = 23;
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

}  // namespace

void showparameters() {
  // The window is limited to two integer digits, so a line needs 28 bytes;
  // snprintf keeps any value inside the buffer all the same.
  char buffer[40];
  int att = brightcolor();

  for (int row = band_first_row; row <= band_last_row; ++row) {
    std::snprintf(buffer, sizeof buffer, "%32s", "");
    drawtext(buffer, band_column, row, att, band_background);
  }

  std::snprintf(buffer, sizeof buffer, "formula: %c ", state.choice + 96);
  drawtext(buffer, text_column, 18, att, band_background);
  for (const Line& line : values) {
    std::snprintf(buffer, sizeof buffer, line.format, state.*line.value);
    drawtext(buffer, text_column, line.row, att, band_background);
  }

  pc::getch();
}
