// SPDX-License-Identifier: GPL-3.0-or-later
// The headless front-end: the machine driven by a key script on a virtual
// clock, for tests. A pause costs no real time but moves the clock; tests
// then read the text cells, video memory, DAC, tones and files.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace pc::headless {

// The status `run` returns when the program waited for a key after the
// script had run out.
inline constexpr int script_ran_out = -1;

struct Tone {
  int frequency_hz;
  int64_t start_ms;   // on the virtual clock
  int64_t length_ms;  // until the next change of the speaker
};

class Session : public Host {
 public:
  explicit Session(AdapterConfig config = {});

  // ---- the script: what the user types, in order --------------------------
  // Only the first key of the script is ever due, so keys come in order.
  // When the program waits for a key and the script is empty, the session
  // ends the program with status script_ran_out; so it does when the program
  // polls with an empty script while `patience_ms` of virtual time go by.
  //
  // Keys typed when the program waits for them (or, while it only polls, as
  // it has turned for `patience_ms` of virtual time: cycling then ends). The
  // patience runs from the first key test after the previous key came, so a
  // picture that polls without pausing is drawn whole.
  void type(std::string_view keys);
  void key(uint8_t code);
  // A function or cursor key: 0, then its scan code.
  void function_key(uint8_t scan_code);
  // A key typed `ms` of virtual time after the script's previous key came
  // (a pause delivers it when due; a wait for a key moves the clock to it).
  // It counts as typed at that moment even when a pause found it later.
  void key_after_ms(int64_t ms, uint8_t code);
  // A key typed while the program runs, found at its `n`-th key test
  // (from 1) after the previous key came: it stops a picture after column n.
  // A wait for a key takes it at once.
  void key_at_test(int n, uint8_t code);
  int64_t patience_ms = 10'000;

  // The mouse, in the script's order with the keys. Each step comes when
  // the program waits for a key or the mouse, or, when it waits for a key
  // alone, before the key that follows it. The pointer goes to pixel (x, y)
  // of the mode (off the screen when that lies outside it, as beside the
  // picture or past the window's edge), a button is pressed or released
  // where the pointer is, the wheel turns `steps` notches (positive away
  // from the user), the shift keys `keys` are held from then on (Shift,
  // Ctrl and Alt, as pc::bios_keyboardflags gives them; 0 lets go of all).
  void mouse_move(int x, int y);
  void mouse_press(int button);
  void mouse_release(int button);
  void mouse_wheel(int steps);
  void hold_keys(int keys);
  // A press or a turn `ms` of virtual time after the script's previous step
  // came, while the program runs (a pause or a retrace delivers it when
  // due), as a key_after_ms is typed; a wait moves the clock on to it.
  void mouse_press_after_ms(int64_t ms, int button);
  void mouse_wheel_after_ms(int64_t ms, int steps);
  // A press and a release of `button` where the pointer is.
  void mouse_click(int button);
  // A drag of `button` from (x0, y0) to (x1, y1), through `moves` steps.
  void mouse_drag(int button, int x0, int y0, int x1, int y1, int moves = 4);

  // The display's vertical retraces come `retrace_ms` of virtual time apart.
  int64_t retrace_ms = 16;
  // Each key test takes this much virtual time: a picture whose key test
  // comes after each column then takes columns x key_test_ms to draw.
  int64_t key_test_ms = 0;

  // Runs `program` (usually the program's main) to its end.
  int run(const std::function<int()>& program);

  // ---- what the program left ----------------------------------------------
  Machine& machine() { return machine_; }
  const Machine& machine() const { return machine_; }
  // Row `row` (from 1) of the text screen as its code page 437 bytes.
  std::string text_row(int row) const;
  // Characters of `row` from `column` on (both from 1), `length` of them.
  std::string text_at(int column, int row, int length) const;
  uint8_t attribute_at(int column, int row) const;
  // Pixel (column, row) of the graphics screen: video memory at row x width + column.
  uint8_t pixel(int column, int row) const;
  // The same pixel of the screen the display shows (4F07h's display start).
  uint8_t shown_pixel(int column, int row) const;
  // What the speaker sounded, one tone at a time: the program's tones and
  // the beeps of BEL (bell_hz for bell_ms each), in the order heard.
  const std::vector<Tone>& tones() const { return tones_; }
  // The program's own pauses (a beep is not one).
  const std::vector<int>& pauses() const { return pauses_; }
  int64_t clock_ms() const override { return clock_ms_; }
  int key_tests() const { return key_tests_total_; }
  // The host window as the program left it: its title and progress figure,
  // and the mouse pointer's shape.
  std::string title() const;
  int progress() const;
  PointerShape pointer() const;
  int bells() const { return bells_; }
  int retraces() const { return retraces_; }
  // Keys of the script that the program never took.
  size_t keys_left() const { return script_.size(); }

  // ---- Host ----------------------------------------------------------------
  void await_key() override;
  void await_input() override;
  void key_test() override;
  void retrace() override;
  void pause(int milliseconds) override;
  void tone(int frequency_hz) override;
  void bell() override;

 private:
  struct Scripted {
    uint8_t code;
    enum class When { asked, after_ms, at_test } when;
    int64_t amount;
    bool extended = false;  // a function key: 0 comes first, in the same press
    enum class Kind { key, move, press, release, wheel, keys } kind = Kind::key;
    int x = 0, y = 0;  // move: the pixel; press, release: the button; wheel: steps; keys: held
  };
  void add_mouse(Scripted::Kind kind, int x, int y = 0);
  void add_timed_mouse(int64_t ms, Scripted::Kind kind, int x);
  void deliver_front(int64_t typed_ms);
  void wait_for_front();
  void deliver_due();
  void end_tone();

  Machine machine_;
  std::deque<Scripted> script_;
  int64_t clock_ms_ = 0;
  int64_t last_delivery_ms_ = 0;
  int tests_since_delivery_ = 0;
  int key_tests_total_ = 0;
  int64_t polling_since_ms_ = -1;  // first key test since the last delivery
  bool tone_sounding_ = false;
  int bells_ = 0;
  int retraces_ = 0;
  std::vector<Tone> tones_;
  std::vector<int> pauses_;
};

}  // namespace pc::headless
