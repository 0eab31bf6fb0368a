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
  // What the speaker sounded, one tone at a time: the program's tones and
  // the beeps of BEL (bell_hz for bell_ms each), in the order heard.
  const std::vector<Tone>& tones() const { return tones_; }
  // The program's own pauses (a beep is not one).
  const std::vector<int>& pauses() const { return pauses_; }
  int64_t clock_ms() const { return clock_ms_; }
  int key_tests() const { return key_tests_total_; }
  int bells() const { return bells_; }
  // Keys of the script that the program never took.
  size_t keys_left() const { return script_.size(); }

  // ---- Host ----------------------------------------------------------------
  void await_key() override;
  void key_test() override;
  void pause(int milliseconds) override;
  void tone(int frequency_hz) override;
  void bell() override;

 private:
  struct Scripted {
    uint8_t code;
    enum class When { asked, after_ms, at_test } when;
    int64_t amount;
    bool extended = false;  // a function key: 0 comes first, in the same press
  };
  void deliver_front(int64_t typed_ms);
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
  std::vector<Tone> tones_;
  std::vector<int> pauses_;
};

}  // namespace pc::headless
