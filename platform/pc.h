// SPDX-License-Identifier: GPL-3.0-or-later
// The PC as the program sees it: the text console with its keyboard, clock
// and speaker, and the video adapter with its BIOS, VESA BIOS extension, DAC
// ports and the 64 KB graphics window at segment A000h.
//
// Everything here acts on the one machine that a front-end has switched on
// (see machine.h). The program above this layer never sees SDL, a terminal
// or a test script: it sees these calls, as it would see a real PC.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

// ---- Text console: 80 x 25 cells, columns and rows from 1 -----------------

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;

enum CursorShape { cursor_hidden = 0, cursor_normal = 2 };

// Text colours 0-15 (plus 128 for blinking) and backgrounds 0-7.
void textcolor(int color);
void textbackground(int color);
// All cells blank in the current background; cursor to column 1, row 1.
void clrscr();
void gotoxy(int column, int row);
void setcursortype(int shape);
// Coloured print: formatted text at the cursor in the current colours.
void cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard print: formatted text through the standard output, in its own
// colour (light grey on black). BEL sounds a short beep and prints nothing;
// a line feed moves to column 1 of the next row; past row 25 the screen
// scrolls. In the 320 x 200 graphics mode the characters are drawn into the
// picture as 8 x 8 glyphs on a 40 x 25 grid.
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Keyboard, clock, speaker ----------------------------------------------

// The codes of the keys that type no character of their own.
inline constexpr int key_backspace = 8, key_tab = 9, key_enter = 13, key_escape = 27;

// Waits for a key and returns its code; a function or cursor key returns 0
// and then its scan code.
int getch();
// True when a key is waiting; the key stays queued.
bool kbhit();
void delay(int milliseconds);
// Milliseconds counted by the timer since some moment before the program
// started: for pacing what the program shows by the time it takes.
int64_t clock_ms();
void sound(int frequency_hz);
void nosound();
// Ends the program with the given status. Never returns.
[[noreturn]] void exit(int status);
// HLT: the processor rests until the keyboard's or the mouse's next
// interrupt, and not at all while one is pending: a key waiting, or a move,
// press, release or turn of the mouse since the program last asked its
// driver (mouse_status and the counts ask it).
void halt();

// INT 16h AH=02h: the shift keys held, as bits.
inline constexpr int shift_right = 0x01, shift_left = 0x02, ctrl_pressed = 0x04,
                     alt_pressed = 0x08;
int bios_keyboardflags();

// ---- Mouse, as its INT 33h driver gives it ---------------------------------
// The driver keeps the pointer's place in the current graphics mode's pixels,
// the buttons held, and counts of presses, releases and wheel steps that the
// program reads and so clears. Like a PC's driver it keeps its pointer on the
// screen: where the user's pointer is off it (beside the picture, or past the
// window's edge while a button is held) the driver's stays at the nearest
// pixel of the edge, and says that the pointer is not over the screen.

enum MouseButton { mouse_left, mouse_right, mouse_middle, mouse_back, mouse_forward };
inline constexpr int mouse_buttons = 5;

struct MouseStatus {
  int x, y;   // column and row of the pointer, always on the screen
  int held;   // bit b: button b held
  bool over;  // the pointer is over the screen, not off it at (x, y)
};

// AX=0003h: where the pointer is and which buttons are held.
MouseStatus mouse_status();

struct MouseClicks {
  int count;  // since the last call for the same button
  int x, y;   // where the last of them was, as mouse_status gave it then
  bool over;
  int keys;  // the shift keys held then, as bios_keyboardflags gives them
};
// AX=0005h and 0006h: presses and releases of `button` since the last call.
MouseClicks mouse_presses(int button);
MouseClicks mouse_releases(int button);

struct MouseWheel {
  int steps;  // since the last call, positive away from the user
  int keys;   // the shift keys held at the last of them
};
// AX=0003h's wheel count: the steps turned since the last call.
MouseWheel mouse_wheel();

// AX=0009h: the pointer's shape over a picture, a cross; or, while the
// program computes something that takes a while, the busy pointer, which
// shows wherever the pointer is over the window or page.
enum class PointerShape { cross, busy };
void mouse_pointershape(PointerShape shape);

// ---- The host's window -------------------------------------------------------
// No PC has these: the window (or the page) that shows the machine carries
// in its title, after the front-end's own name, what the program puts there
// (UTF-8; "" for the name alone), and a figure for how far a long
// computation has come (percent; -1 for none).
void host_title(const char* text);
void host_progress(int percent);


// ---- Video BIOS, interrupt 10h ---------------------------------------------

// The video BIOS modes: 80 x 25 colour text, and 320 x 200 in 256 colours.
inline constexpr int bios_mode_text = 0x03;
inline constexpr int bios_mode_vga = 0x13;

// AH=00h: set mode AL; the screen is cleared.
void bios_setmode(uint8_t mode);
// AX=1012h: load `count` DAC entries from `first` on from a table of R, G, B
// triples of 0 to 63.
void bios_setdacblock(uint16_t first, uint16_t count, const uint8_t* table);
// AH=0Dh: the colour index of one pixel of the graphics screen.
uint8_t bios_readpixel(uint8_t page, uint16_t column, uint16_t row);
// AH=08h: character (low byte) and attribute (high byte) under the cursor.
uint16_t bios_readcharattr(uint8_t page);
// AX=1130h: address of a ROM font, 256 glyphs top row first, leftmost pixel
// in bit 7; BH = 06h gives the 8 x 16 font of 16 bytes a glyph, 03h the
// 8 x 8 font of 8 bytes a glyph. Other fonts: nullptr.
inline constexpr uint8_t bios_font_8x16 = 0x06;
inline constexpr uint8_t bios_font_8x8 = 0x03;
const uint8_t* bios_fontpointer(uint8_t font);

// The start of the display's next vertical retrace (what port 3DAh's bit 3
// tells): a program that changes the screen once a retrace changes it once
// a frame of the display.
void await_retrace();

// ---- VESA BIOS extension ---------------------------------------------------

// The VBE window function, called directly through its far address:
// BH = 0, BL = window (0 = A, 1 = B), DX = position in granularity units.
using WindowFunction = void (*)(uint8_t bh, uint8_t bl, uint16_t dx);

inline constexpr uint16_t vbe_ok = 0x004F;
inline constexpr uint16_t vbe_end_of_modes = 0xFFFF;

// Video memory is counted in blocks of 64 KB.
inline constexpr uint32_t vbe_memory_block_bytes = 64 * 1024;

// Controller information, filled by 4F00h.
struct VESABLOCK {
  char vesasig[4];
  uint16_t version;
  const char* oemstring;
  uint8_t capabilities[4];
  const uint16_t* videomode;  // mode numbers, ended by FFFFh
  uint16_t memory;            // blocks of vbe_memory_block_bytes
  uint8_t reserved[242];
};

// The first 30 bytes of the mode information that 4F01h fills.
struct VESAMODE {
  uint16_t attrib;
  uint8_t wina_attrib, winb_attrib;
  uint16_t wingran;  // KB
  uint16_t winsize;  // KB
  uint16_t wina_seg, winb_seg;
  WindowFunction winfuncptr;
  int16_t moreints[3];
  uint8_t morechars[8];
};

// AX=4F00h. Returns AX: 004Fh when a VESA BIOS answered.
uint16_t vbe_controllerinfo(VESABLOCK* block);
// AX=4F01h for mode CX. Returns AX.
uint16_t vbe_modeinfo(uint16_t mode, VESAMODE* info);
// AX=4F02h with mode BX. Returns AX.
uint16_t vbe_setmode(uint16_t mode);
// AX=4F07h: the display shows video memory from pixel CX of scan line DX on;
// BL = 80h waits for the next vertical retrace first, so the switch tears no
// picture. Returns AX: 004Fh when the line is in video memory.
inline constexpr uint8_t vbe_display_start_now = 0x00;
inline constexpr uint8_t vbe_display_start_at_retrace = 0x80;
uint16_t vbe_setdisplaystart(uint8_t bl, uint16_t first_pixel, uint16_t first_line);

// ---- VGA DAC ports ---------------------------------------------------------

// 256 entries of red, green and blue, 0 to 63 each.
inline constexpr int dac_entries = 256;

inline constexpr uint16_t dac_read_index_port = 0x3C7;
inline constexpr uint16_t dac_write_index_port = 0x3C8;
inline constexpr uint16_t dac_data_port = 0x3C9;

void outp(uint16_t port, uint8_t value);
uint8_t inp(uint16_t port);

// ---- The 64 KB graphics window at segment A000h ----------------------------
// Writes go through window A, reads through window B; each shows video memory
// from the position its window function last set (both 0 after a mode set).

namespace detail {
// Video memory as seen through each window; moved by the window function.
// The display front-end reads video memory while the program writes it, so
// every access is a relaxed atomic: a plain byte move on the PC we run on.
extern uint8_t* window_a;
extern uint8_t* window_b;
}  // namespace detail

inline void pokeb(uint16_t offset, uint8_t value) {
  std::atomic_ref<uint8_t>(detail::window_a[offset]).store(value, std::memory_order_relaxed);
}

inline uint8_t peekb(uint16_t offset) {
  return std::atomic_ref<uint8_t>(detail::window_b[offset]).load(std::memory_order_relaxed);
}

// Sets `count` bytes (at most 65536 - offset) from `offset` on through window A.
void fillb(uint16_t offset, uint32_t count, uint8_t value);
// Copies `count` bytes (at most 65536 - offset) to `offset` on through window A.
void moveb(uint16_t offset, const uint8_t* bytes, uint32_t count);

}  // namespace pc
