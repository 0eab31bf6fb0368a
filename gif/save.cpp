// The save command: the screen to the first free name of newton01.gif to
// newton09.gif, and the outcome in two lines drawn over the picture.
//
// A name is free when a file of that name can be created where none was:
// the file is created exclusively, so an existing file, readable or not, or
// one that appears while the names are tried, is never replaced.
#include "gif/save.h"

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "display/graphtext.h"
#include "display/palette.h"
#include "flow/state.h"
#include "gif/encoder.h"

int16_t saveflag = 0;

namespace {

constexpr int namedigit = 7;  // newton0?.gif
constexpr int namecount = 9;
constexpr int boxcolumn = 5;
constexpr int boxfirstrow = 13;
constexpr int boxlastrow = 16;
constexpr int boxcolor = 64;
constexpr int backcolor = 0;
constexpr char boxrow[] = "                                ";  // 32 spaces

struct MESSAGE {
  const char* row14;  // null: row 14 is left as it is
  const char* row15;
};

// By saveflag, 1 to 5. Row 14 of the first takes the file name.
constexpr MESSAGE messages[] = {
    {"  Image saved as %s;  ", "  Limit: 9 newton0X.gif files.  "},
    {"  9  newton0X.gif files exist.  ", "  Rename some and try again.    "},
    {nullptr, "  Couldn't open a save file.    "},
    {nullptr, "  Not enough memory to save.    "},
    {nullptr, "  Couldn't write to save file.  "},
};

void clearbox() {
  for (int row = boxfirstrow; row <= boxlastrow; ++row) drawtext(boxrow, boxcolumn, row, boxcolor, backcolor);
}

void showoutcome(int color) {
  if (saveflag < 1 || saveflag > static_cast<int>(std::size(messages))) return;
  const MESSAGE& message = messages[saveflag - 1];
  if (message.row14 != nullptr) {
    char line[64];
    std::snprintf(line, sizeof line, message.row14, state.gifname);
    drawtext(line, boxcolumn, 14, color, backcolor);
  }
  drawtext(message.row15, boxcolumn, 15, color, backcolor);
}

}  // namespace

void getfile() {
  for (int n = 1; n <= namecount; ++n) {
    savegif = std::fopen(state.gifname, "wbx");
    if (savegif != nullptr) {
      saveflag = 1;
      return;
    }
    if (errno != EEXIST) {
      saveflag = 3;
      return;
    }
    state.gifname[namedigit] = static_cast<char>('1' + n);
  }
  if (saveflag != 1) saveflag = 2;
}

void save2gif() {
  saveflag = 0;
  state.gifname[namedigit] = '1';
  getfile();
  if (saveflag == 1) {
    creategif(state.xres, state.yres);
    writeimage(state.xres, state.yres);
  }
  // A name was found (and perhaps could not be created): the box is cleared.
  if (saveflag != 2) clearbox();
  showoutcome(brightcolor());
}
