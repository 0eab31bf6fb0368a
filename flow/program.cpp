// Start-up, the main loop with its accept prompt and review keys, and the
// ways out of the program.
#include "flow/program.h"

#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "flow/state.h"
#include "gif/save.h"
#include "platform/pc.h"
#include "screens/intro.h"
#include "screens/paramentry.h"
#include "screens/report.h"
#include "screens/typemenu.h"

namespace {

constexpr int key_enter = 13;
constexpr int key_tab = 9;

struct FIELD {
  int row;
  const char* label;
  double STATE::*deflt;
  double STATE::*value;
  double (*limit)(double);
};

const FIELD fields[] = {
    {7, "xcorner ==>", &STATE::d1, &STATE::xcorner, limitxcorner},
    {8, "xside ====>", &STATE::d2, &STATE::xside, limitxside},
    {9, "ycorner ==>", &STATE::d3, &STATE::ycorner, limitycorner},
    {10, "yside ====>", &STATE::d4, &STATE::yside, limityside},
};

// `g` or `G` as the first or second character of the first argument.
void readswitch(int argc, char** argv) {
  if (argc < 2) return;
  const char* argument = argv[1];
  auto isg = [](char c) { return c == 'g' || c == 'G'; };
  if (isg(argument[0]) || (argument[0] != '\0' && isg(argument[1]))) state.altgetpixel = 1;
}

void enterfields() {
  pc::textcolor(1);
  for (const FIELD& field : fields) {
    pc::gotoxy(17, field.row);
    pc::cprintf("%s", field.label);
    state.*field.value = field.limit(floatinput(29, field.row, 15, state.*field.deflt));
  }
}

// a, b or c, upper case folded; every other key beeps.
int acceptkey() {
  for (;;) {
    int key = pc::getch();
    if (key > 64 && key < 68) key += 32;
    if (key == 'a' || key == 'b' || key == 'c') return key;
    beep();
  }
}

void enterwindow() {
  for (;;) {
    enterfields();
    pc::textcolor(4);
    pc::gotoxy(17, 11);
    pc::cprintf("a: Accept entries  b: Start over  c: Quit program");
    int key = acceptkey();
    if (key == 'a') return;
    if (key == 'c') quitprogram();
    for (int row = 7; row <= 11; ++row) {
      pc::gotoxy(17, row);
      pc::cprintf("%50s", "");
    }
  }
}

void picture() {
  setmode(state.mode);
  setpalette(&palette[0][0]);
  cls(120);
  formula(state.choice).renderer(state.xcorner, state.xside, state.ycorner, state.yside);
}

// The key that stopped the picture, or the first one after it.
void review() {
  int key = pc::getch();
  if (key == key_enter) {
    cycle();
    key = pc::getch();
  }
  if (key == key_tab) save2gif();
  showparameters();
}

void pass() {
  pc::clrscr();
  selectmode();
  state.choice = whichnewton();
  WINDOW window = defaultwindow(defaultgroup(state.choice));
  state.d1 = window.xcorner;
  state.d2 = window.xside;
  state.d3 = window.ycorner;
  state.d4 = window.yside;
  inputscreen();
  enterwindow();
  picture();
  review();
  setmode(3);
}

}  // namespace

void beep() { pc::printf("%c%c", 7, 7); }

void altgetpixelmessage() {
  pc::printf("\n\nThank you for using this program.");
  if (state.altgetpixel == 1) {
    pc::printf("\nAlternate pixel-reading function was selected; hope it worked. If not,");
    pc::printf("\n   fire up your favorite screen-grabber :-)\n\n\n");
  } else {
    pc::printf("\nCertain video chips may require an alternate pixel-reading function in");
    pc::printf("\n   order to produce accurate GIF files. If you find that your GIF files");
    pc::printf("\n   are corrupted, you can try entering a %cg%c switch at the command", 34, 34);
    pc::printf("\n   line,     i.e.     %cvortalis g%c\n\n\n", 34, 34);
  }
}

void quitprogram() {
  pc::textcolor(7);
  pc::textbackground(0);
  pc::setcursortype(pc::cursor_normal);
  pc::clrscr();
  altgetpixelmessage();
  pc::exit(0);
}

int runprogram(int argc, char** argv) {
  state = STATE{};
  readswitch(argc, argv);
  state.font = pc::bios_fontpointer(6);
  if (initvesa() != 0) state.vesaflag = 1;
  getansiforeground();
  intro();
  for (;;) pass();
}
