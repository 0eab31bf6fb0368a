// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual PC behind pc.h, as its front-ends see it.
//
// A Machine holds the text screen, the keyboard queue, the speaker and the
// video adapter (video memory, mode, VBE answers, windows A and B, DAC).
// A Host drives it: the SDL window that users run, or the scripted headless
// session of the tests. The program runs on one thread; a front-end may look
// at the machine from another, under `Machine::lock`.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace pc {

inline constexpr uint32_t video_block_bytes = vbe_memory_block_bytes;

struct AdapterConfig {
  bool vesa = true;
  // The mode list as the VESA BIOS reports it, ended by FFFFh (the machine
  // adds the FFFFh when it is missing). 4F02h sets only the listed modes.
  std::vector<uint16_t> modes = {0x101, 0x103, 0x105, 0x107, vbe_end_of_modes};
  // Reported by 4F00h; installed, at least one. 4 MB: two screens of the
  // largest mode, so that a picture can be drawn while the other is shown.
  uint16_t memory_blocks = 64;
  uint16_t window_size_kb = 64;
  uint16_t window_granularity_kb = 64;
};

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

struct Rgb6 {
  uint8_t red = 0, green = 0, blue = 0;  // 0 to 63 each
};

// Bytes `begin` to `end` (exclusive) of video memory.
struct VideoRange {
  uint32_t begin = 0, end = 0;
  bool empty() const { return begin >= end; }
};

// Scan codes that follow the 0 of a function or cursor key.
namespace scan {
inline constexpr uint8_t f1 = 0x3B, f2 = 0x3C, f3 = 0x3D, f4 = 0x3E, f5 = 0x3F, f6 = 0x40,
                         f7 = 0x41, f8 = 0x42, f9 = 0x43, f10 = 0x44, f11 = 0x85, f12 = 0x86,
                         home = 0x47, up = 0x48, page_up = 0x49, left = 0x4B, right = 0x4D,
                         end = 0x4F, down = 0x50, page_down = 0x51, insert = 0x52, del = 0x53;
}  // namespace scan

// A frame of the VGA's 70 Hz display, rounded down to whole milliseconds.
inline constexpr int vga_frame_ms = 14;

// The mouse as its driver keeps it; pc.h's INT 33h calls read it.
struct MouseDriver {
  // Where the front-end last saw the pointer, in the mode's pixels: off the
  // screen when it was beside the picture or past the window's edge.
  int x = 0, y = 0;
  bool away = true;  // it has left the window or page since (or never came)
  int held = 0;      // bit b: button b
  MouseClicks presses[mouse_buttons] = {}, releases[mouse_buttons] = {};
  int wheel = 0;         // steps not yet read
  int wheel_keys = 0;    // the shift keys held at the last of them
  PointerShape shape = PointerShape::cross;
  uint64_t changes = 0;  // every move, press, release and step counted
  uint64_t seen = 0;     // `changes` when the program last read the driver
};

// The beep that a BEL sounds through the speaker. The BIOS holds the program
// until it has sounded; the speaker then goes back to the program's tone.
inline constexpr int bell_hz = 800;
inline constexpr int bell_ms = 150;

// What drives the machine. Every call comes from the program's thread.
class Host {
 public:
  virtual ~Host() = default;
  // The program waits for a key and none is queued: return once one is
  // (the keyboard queue is filled through Machine::press), or end the
  // program with pc::exit.
  virtual void await_key() = 0;
  // The program waits for a key or the mouse's news and neither is there:
  // return once one of them is, or end the program with pc::exit.
  virtual void await_input() { await_key(); }
  // The program asked whether a key is waiting, before the queue is looked at.
  virtual void key_test() {}
  // The program waits for the display's next vertical retrace; a host with
  // no display of its own lets a VGA's frame of 70 Hz go by.
  virtual void retrace() { pause(vga_frame_ms); }
  virtual void pause(int milliseconds) = 0;
  // The clock that pc::clock_ms reads; a host with no clock of its own
  // gives the system's steady clock.
  virtual int64_t clock_ms() const;
  // The speaker sounds `frequency_hz`, or is silent at 0. It sounds one tone
  // at a time: this one replaces the last.
  virtual void tone(int frequency_hz) { (void)frequency_hz; }
  // A BEL went through the standard output and the speaker sounds the beep
  // (tone() has been told): return once bell_ms have gone by, or end the
  // program with pc::exit.
  virtual void bell() = 0;
};

// What a front-end makes of a key event: codes to queue, in order, or an
// action the front-end keeps to itself.
struct KeyPress {
  enum class Action { none, press, toggle_fullscreen };
  Action action = Action::none;
  uint8_t codes[2] = {0, 0};
  int count = 0;
  bool operator==(const KeyPress&) const = default;

  static KeyPress character(uint8_t code) { return {Action::press, {code, 0}, 1}; }
  // A key that types nothing: 0, then its scan code.
  static KeyPress extended(uint8_t scan_code) { return {Action::press, {0, scan_code}, 2}; }
};

class Machine {
 public:
  explicit Machine(AdapterConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Queues one key code (a function key is two presses: 0, then its scan
  // code). Safe from any thread.
  void press(uint8_t code);
  void press(const KeyPress& keys);
  bool key_waiting() const;
  // Takes the oldest queued code, or returns -1 when the queue is empty.
  int take_key();

  // The mouse, as a front-end sees it: the pointer moved to (x, y) of the
  // mode's pixels, which lie off the screen where it is not over the picture
  // (true when it is over it); the pointer gone from the window or page, or
  // over nothing that maps to the screen; a button pressed or released, the
  // wheel turned (positive away from the user), the shift keys held (Shift,
  // Ctrl and Alt, as the bits of bios_keyboardflags: shift_left for either
  // Shift), which a press, a release or a turn of the wheel then counts as
  // held with it. Each takes `lock`; the front-end then wakes a waiting
  // program as for a key.
  bool mouse_moved(int x, int y);
  void mouse_away();
  void mouse_button(int button, bool down);
  void mouse_wheel_turned(int steps);
  void keys_held(int keys);
  // Whether the mouse has done anything since the program last read it.
  bool mouse_news() const;
  // The pointer as the driver gives it: on the current mode's screen, at the
  // nearest pixel when it is off it. Caller holds `lock`.
  MouseStatus mouse_place() const;

  // Guards everything below except video memory, which is read and written
  // by relaxed atomic byte accesses.
  mutable std::mutex lock;

  const AdapterConfig config;

  // Text screen.
  TextCell text[text_rows][text_columns];
  int cursor_column = 1, cursor_row = 1;  // from 1
  int cursor_shape = cursor_normal;
  int text_color = 7, text_background = 0;

  // Video adapter.
  int video_mode = 0x03;       // 03h, 13h or a VESA mode
  int width = 0, height = 0;   // pixels of the graphics mode, 0 in text mode
  uint32_t display_start = 0;  // the byte of video memory shown top left (4F07h)
  Rgb6 dac[256];
  uint8_t dac_read_index = 0, dac_write_index = 0;
  int dac_read_component = 0, dac_write_component = 0;
  uint32_t window_a_base = 0, window_b_base = 0;    // bytes into video memory
  uint64_t window_a_calls = 0, window_b_calls = 0;  // window function calls
  int speaker_hz = 0;

  MouseDriver mouse;
  int keyboard_flags = 0;  // the shift keys held, as INT 16h AH=02h gives them

  // The host's window as the program last told it (pc.h).
  std::string title;  // UTF-8
  int progress = -1;  // percent, or -1

  uint32_t video_memory_bytes() const { return vram_bytes_; }
  // Byte `address` of video memory, read as the display does.
  uint8_t video_byte(uint32_t address) const;
  // Copies `count` bytes of video memory from `address` on.
  void copy_video(uint32_t address, uint32_t count, uint8_t* out) const;
  // Brings `copy`, a copy of `count` bytes of video memory from `address`
  // on, up to date; true when any byte differed.
  bool refresh_copy(uint32_t address, uint32_t count, uint8_t* copy) const;
  uint8_t* video_memory() { return vram_.get(); }

  // What a display needs to copy: the video memory that may have changed
  // since the last call. The program writes only through window A, so that
  // is every span window A has shown since then (its present one always
  // counts), and whatever the BIOS drew or cleared. Caller holds `lock`.
  VideoRange take_changed_video();
  // A change that does not go through window A. Caller holds `lock`.
  void mark_video_changed(uint32_t begin, uint32_t end);

 private:
  uint32_t vram_bytes_;
  std::unique_ptr<uint8_t[]> vram_;  // with a window's slack past the end
  VideoRange changed_;  // since the last take_changed_video, window A's present span aside
  mutable std::mutex keys_lock_;
  std::deque<uint8_t> keys_;
};

// Runs `program` on `machine`, driven by `host`, until it returns or calls
// pc::exit. Returns the status. One machine runs at a time in a process.
int run(Machine& machine, Host& host, const std::function<int()>& program);

// The machine and host that `run` switched on; valid only inside it.
Machine& machine();
Host& host();

// Code page 437 as Unicode, for showing the text screen outside the machine.
char32_t cp437_to_unicode(uint8_t code);

// The ROM fonts, 256 glyphs each, top row first, leftmost pixel in bit 7.
extern const uint8_t font_8x16[256 * 16];
extern const uint8_t font_8x8[256 * 8];

// The 16 colours of the text screen as 8-bit red, green, blue.
extern const uint8_t text_palette_rgb[16][3];

}  // namespace pc
