// SPDX-License-Identifier: GPL-3.0-or-later
// The save command: the screen to the first free name of newton01.gif to
// newton09.gif, and the outcome in two lines drawn over the picture.
//
// A name is free when a file of that name can be created where none was:
// the file is created exclusively, so an existing file, readable or not, or
// one that appears while the names are tried, is never replaced.
#include "gif/save.h"

#include <cerrno>
#include <cstdio>

#include "core/state.h"
#include "display/graphtext.h"
#include "display/palette.h"
#include "gif/encoder.h"

namespace {

constexpr int name_digit = 7;  // newton0?.gif
constexpr int name_count = 9;
constexpr int box_column = 5;
constexpr int box_first_row = 13;
constexpr int box_last_row = 16;
constexpr int box_color = 64;
constexpr int back_color = 0;
constexpr char box_row[] = "                                ";  // 32 spaces

struct Message {
  const char* row14;  // null: row 14 is left as it is
  const char* row15;
};

// By saveflag, save_written to save_write_failed. Row 14 of the first takes the file name.
constexpr Message messages[] = {
    {"  Image saved as %s;  ", "  Limit: 9 newton0X.gif files.  "},
    {"  9  newton0X.gif files exist.  ", "  Rename some and try again.    "},
    {nullptr, "  Couldn't open a save file.    "},
    {nullptr, "  Not enough memory to save.    "},
    {nullptr, "  Couldn't write to save file.  "},
};

void clear_box() {
  for (int row = box_first_row; row <= box_last_row; ++row)
    drawtext(box_row, box_column, row, box_color, back_color);
}

void show_outcome(int color) {
  if (saveflag < save_written || saveflag > save_write_failed) return;
  const Message& message = messages[saveflag - save_written];
  if (message.row14 != nullptr) {
    char line[64];
    std::snprintf(line, sizeof line, message.row14, state.gifname);
    drawtext(line, box_column, 14, color, back_color);
  }
  drawtext(message.row15, box_column, 15, color, back_color);
}

}  // namespace

void getfile() {
  for (int n = 1; n <= name_count; ++n) {
    savegif = std::fopen(state.gifname, "wbx");
    if (savegif != nullptr) {
      saveflag = save_written;
      return;
    }
    if (errno != EEXIST) {
      saveflag = save_cannot_create;
      return;
    }
    state.gifname[name_digit] = static_cast<char>('1' + n);
  }
  if (saveflag != save_written) saveflag = save_names_taken;
}

void save2gif() {
  saveflag = save_undecided;
  state.gifname[name_digit] = '1';
  getfile();
  if (saveflag == save_written) {
    creategif(state.xres, state.yres);
    writeimage(state.xres, state.yres);
  }
  // A name was found (and perhaps could not be created): the box is cleared.
  if (saveflag != save_names_taken) clear_box();
  show_outcome(brightcolor());
}
