// Video modes: the VESA BIOS and its bank geometry, the graphics mode menu,
// and mode switching.
//
// The SVGA modes are reached through a 64 KB window at A000h that the VBE
// window function moves over video memory in steps of the window
// granularity. The program cuts video memory into banks of one window each:
// a linear address A lies in bank A >> locationshift, and the window shows
// that bank from position bank << bankshift (in granularity units). Both
// shifts come from the window of mode 101h, taken to hold for every mode.
#include "display/video.h"

#include <cstring>
#include <initializer_list>

#include "flow/program.h"
#include "flow/state.h"
#include "platform/pc.h"

namespace {

constexpr int key_escape = 27;
constexpr int mode_text = 0x03;
constexpr int mode_vga = 0x13;
constexpr int first_vesa_mode = 0x100;
constexpr uint16_t window_mode = 0x101;  // the mode whose window sets the banks
constexpr int bytes_per_kb = 1024;
constexpr int largest_window_kb = 64;    // all that fits at segment A000h
constexpr int modetable_size = sizeof state.modetable / sizeof state.modetable[0];
constexpr int modes_kept = modetable_size - 1;  // room is left for the FFFFh end

// ---- Resolutions ---------------------------------------------------------------

struct RESOLUTION {
  int mode;
  int16_t xres, yres;
};

constexpr RESOLUTION resolutions[] = {
    // mode   xres  yres
    {0x013,   320,  200},
    {0x101,   640,  480},
    {0x103,   800,  600},
    {0x105,  1024,  768},
    {0x107,  1280, 1024},
};

// ---- The mode menu -------------------------------------------------------------

struct MENUOPTION {
  int mode;
  int memoryblocks;  // 64 KB blocks the mode needs; 0 for no check
};

// Options a to e, each shown in row 11 + its place.
constexpr MENUOPTION options[] = {
    // mode   memoryblocks
    {0x013,   0},
    {0x101,   8},
    {0x103,   8},
    {0x105,  12},
    {0x107,  20},
};
constexpr int option_count = sizeof options / sizeof options[0];

constexpr int frame_character = 219;
constexpr int frame_left = 10, frame_right = 71, frame_top = 6, frame_bottom = 20;
constexpr int frame_bar_length = 63;  // from column 10 to 72, one past the right side
constexpr int line_column = 12;
constexpr int line_width = 59;
constexpr int echo_column = 20;
constexpr int first_option_row = 11;
constexpr int message_column = 20, message_row = 18;

struct MENULINE {
  int row;
  int color, background;
  const char* text;
};

// clang-format off
constexpr MENULINE menulines[] = {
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

constexpr bool alllinesfit() {
  for (const MENULINE& line : menulines) {
    int length = 0;
    while (line.text[length] != '\0') ++length;
    if (length != line_width) return false;
  }
  return true;
}
static_assert(alllinesfit(), "every menu line is 59 characters wide");

// ---- VESA set-up ---------------------------------------------------------------

// The menu's SVGA modes: an adapter with a long mode list must not crowd
// them out of the table.
bool offered(uint16_t number) {
  for (const MENUOPTION& option : options)
    if (option.mode >= first_vesa_mode && option.mode == number) return true;
  return false;
}

int keptcount() {
  int count = 0;
  while (count < modes_kept && state.modetable[count] != pc::vbe_end_of_modes) ++count;
  return count;
}

bool kept(uint16_t number) {
  for (int k = 0; k < modetable_size && state.modetable[k] != pc::vbe_end_of_modes; ++k)
    if (state.modetable[k] == number) return true;
  return false;
}

// Appends a mode number, keeping the table ended by FFFFh. A number already
// kept adds nothing. Once 11 are kept, a mode the menu offers takes the place
// of the last kept one that it does not offer; any other is dropped.
void keepmode(uint16_t number) {
  if (kept(number)) return;
  int count = keptcount();
  if (count < modes_kept) {
    state.modetable[count] = number;
    state.modetable[count + 1] = pc::vbe_end_of_modes;
    return;
  }
  if (!offered(number)) return;
  for (int k = count - 1; k >= 0; --k) {
    if (!offered(state.modetable[k])) {
      state.modetable[k] = number;
      return;
    }
  }
}

void keepmodes(const uint16_t* list) {
  state.modetable[0] = pc::vbe_end_of_modes;
  if (list == nullptr) return;
  for (; *list != pc::vbe_end_of_modes; ++list) {
    int16_t number = static_cast<int16_t>(*list);  // compared as the signed word it is
    if (number > 0x99 && number < 0x10A) keepmode(*list);
  }
}

// log2 of a power of two, -1 for anything else.
int powerof2(unsigned value) {
  if (value == 0 || (value & (value - 1)) != 0) return -1;
  int shift = 0;
  while ((1u << shift) != value) ++shift;
  return shift;
}

// Takes the bank geometry from one mode's window. A bank is the largest
// power of two of at most 64 KB that the window covers (the 4, 16 and 64 KB
// windows of real adapters are whole banks), and it must be a whole number of
// granules, a granule being a power of two; false for a window that cannot
// be cut so (no answer, no window function, granularity 0 or odd).
bool takewindow(uint16_t mode) {
  pc::VESAMODE info{};
  if (pc::vbe_modeinfo(mode, &info) != pc::vbe_ok || info.winfuncptr == nullptr) return false;
  unsigned bankkb = 0;
  for (unsigned kb = largest_window_kb; kb > 0; kb /= 2) {
    if (kb <= info.winsize) {
      bankkb = kb;
      break;
    }
  }
  int granshift = powerof2(info.wingran);
  int bankshift = powerof2(bankkb);
  if (bankshift < 0 || granshift < 0 || info.wingran > bankkb) return false;
  state.winfuncptr = info.winfuncptr;
  state.banksize = static_cast<int32_t>(bankkb) * bytes_per_kb;
  state.locationshift = static_cast<int16_t>(powerof2(bytes_per_kb) + bankshift);
  state.bankshift = static_cast<int16_t>(bankshift - granshift);
  return true;
}

// ---- The menu ------------------------------------------------------------------

void drawmenu() {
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
  for (const MENULINE& line : menulines) {
    pc::textcolor(line.color);
    pc::textbackground(line.background);
    pc::gotoxy(line_column, line.row);
    pc::cprintf("%s", line.text);
  }
  pc::textbackground(1);
}

// The option chosen, 0 for a to 4 for e; ESC ends the program.
int menukey() {
  for (;;) {
    int key = pc::getch();
    if (key == key_escape) quitprogram();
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
  pc::delay(1000);
}

void refuse(const char* message, int mode) {
  pc::gotoxy(message_column, message_row);
  pc::cprintf(message, mode);
  pc::delay(2000);
}

// True when the adapter can show the option's mode; otherwise says why.
bool usable(const MENUOPTION& option) {
  int mode = option.mode;
  if (mode < first_vesa_mode) return true;
  bool fine = true;
  if (!kept(static_cast<uint16_t>(mode))) {
    refuse("Mode %XH is not supported :-(", mode);
    fine = false;
  }
  if ((mode > first_vesa_mode && state.memoryblocks < 8) ||
      (mode == 0x105 && state.memoryblocks < 12) || (mode == 0x107 && state.memoryblocks < 20)) {
    refuse("Not enough video memory for mode %XH", mode);
    fine = false;
  }
  return fine;
}

void novesanotice() {
  if (state.selectcounter != 0) return;
  state.selectcounter = 1;
  pc::printf("\nNo VESA BIOS detected - Using mode 13H (320 x 200 x 256)");
  pc::printf("\nPress any key to continue; press Esc to quit.");
  if (pc::getch() == key_escape) {
    altgetpixelmessage();
    pc::exit(0);
  }
}

}  // namespace

int initvesa() {
  pc::VESABLOCK block;
  std::memset(&block, 0, sizeof block);
  if (pc::vbe_controllerinfo(&block) != pc::vbe_ok) return 0;
  state.memoryblocks = static_cast<int16_t>(block.memory > 0x7FFF ? 0x7FFF : block.memory);
  keepmodes(block.videomode);
  // Should mode 101h give no window to bank with, another listed mode's
  // window serves; with none at all the SVGA modes cannot be reached and
  // the adapter is run as a plain VGA.
  bool found = takewindow(window_mode);
  for (int k = 0; !found && k < modes_kept && state.modetable[k] != pc::vbe_end_of_modes; ++k)
    found = takewindow(state.modetable[k]);
  if (!found) {
    state.memoryblocks = 0;
    state.modetable[0] = pc::vbe_end_of_modes;
    return 0;
  }
  return 1;
}

void setmode(int mode) {
  if (mode <= mode_vga) {
    pc::bios_setmode(static_cast<uint8_t>(mode));
  } else {
    pc::vbe_setmode(static_cast<uint16_t>(mode));
    state.activebank = -1;
  }
  if (mode == mode_text) return;
  for (const RESOLUTION& resolution : resolutions) {
    if (resolution.mode == mode) {
      state.xres = resolution.xres;
      state.yres = resolution.yres;
    }
  }
  for (int i = 0; i < state.yres; ++i) state.linetable[i] = int32_t{i} * state.xres;
}

void selectmode() {
  setmode(mode_text);
  if (state.vesaflag == 0) {
    state.mode = mode_vga;
    novesanotice();
    return;
  }
  for (;;) {
    drawmenu();
    int option = menukey();
    echo(option);
    state.mode = static_cast<int16_t>(options[option].mode);
    if (usable(options[option])) return;
  }
}
