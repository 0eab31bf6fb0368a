// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted host. The script is a queue of keys, each with the moment it
// is typed: when the program asks for a key, after some virtual time, or at
// some key test. Only the first key of the script is ever due, so keys come
// in the order they were written.
#include "platform/headless/session.h"

#include <algorithm>

namespace pc::headless {

Session::Session(AdapterConfig config) : machine_(std::move(config)) {}

void Session::type(std::string_view keys) {
  for (char c : keys) key(uint8_t(c));
}

void Session::key(uint8_t code) { script_.push_back({code, Scripted::When::asked, 0}); }

void Session::function_key(uint8_t scan_code) {
  script_.push_back({scan_code, Scripted::When::asked, 0, true});
}

void Session::key_after_ms(int64_t ms, uint8_t code) {
  script_.push_back({code, Scripted::When::after_ms, ms});
}

void Session::key_at_test(int n, uint8_t code) {
  script_.push_back({code, Scripted::When::at_test, n});
}

void Session::add_mouse(Scripted::Kind kind, int x, int y) {
  Scripted step{0, Scripted::When::asked, 0};
  step.kind = kind;
  step.x = x;
  step.y = y;
  script_.push_back(step);
}

void Session::add_timed_mouse(int64_t ms, Scripted::Kind kind, int x) {
  add_mouse(kind, x);
  script_.back().when = Scripted::When::after_ms;
  script_.back().amount = ms;
}

void Session::mouse_move(int x, int y) { add_mouse(Scripted::Kind::move, x, y); }
void Session::mouse_press(int button) { add_mouse(Scripted::Kind::press, button); }
void Session::mouse_release(int button) { add_mouse(Scripted::Kind::release, button); }
void Session::mouse_wheel(int steps) { add_mouse(Scripted::Kind::wheel, steps); }
void Session::hold_keys(int keys) { add_mouse(Scripted::Kind::keys, keys); }

void Session::mouse_press_after_ms(int64_t ms, int button) {
  add_timed_mouse(ms, Scripted::Kind::press, button);
}

void Session::mouse_wheel_after_ms(int64_t ms, int steps) {
  add_timed_mouse(ms, Scripted::Kind::wheel, steps);
}

void Session::mouse_click(int button) {
  mouse_press(button);
  mouse_release(button);
}

void Session::mouse_drag(int button, int x0, int y0, int x1, int y1, int moves) {
  mouse_move(x0, y0);
  mouse_press(button);
  for (int k = 1; k <= moves; ++k)
    mouse_move(x0 + (x1 - x0) * k / moves, y0 + (y1 - y0) * k / moves);
  mouse_release(button);
}

int Session::run(const std::function<int()>& program) {
  int status = pc::run(machine_, *this, program);
  end_tone();
  return status;
}

std::string Session::text_row(int row) const { return text_at(1, row, text_columns); }

std::string Session::text_at(int column, int row, int length) const {
  std::lock_guard guard(machine_.lock);
  std::string out;
  if (row < 1 || row > text_rows) return out;
  for (int c = column; c < column + length && c <= text_columns; ++c)
    if (c >= 1) out.push_back(char(machine_.text[row - 1][c - 1].character));
  return out;
}

uint8_t Session::attribute_at(int column, int row) const {
  std::lock_guard guard(machine_.lock);
  return machine_.text[row - 1][column - 1].attribute;
}

uint8_t Session::pixel(int column, int row) const {
  int width;
  {
    std::lock_guard guard(machine_.lock);
    width = machine_.width;
  }
  return machine_.video_byte(uint32_t(row) * uint32_t(width) + uint32_t(column));
}

uint8_t Session::shown_pixel(int column, int row) const {
  int width;
  uint32_t start;
  {
    std::lock_guard guard(machine_.lock);
    width = machine_.width;
    start = machine_.display_start;
  }
  return machine_.video_byte(start + uint32_t(row) * uint32_t(width) + uint32_t(column));
}

std::string Session::title() const {
  std::lock_guard guard(machine_.lock);
  return machine_.title;
}

int Session::progress() const {
  std::lock_guard guard(machine_.lock);
  return machine_.progress;
}

PointerShape Session::pointer() const {
  std::lock_guard guard(machine_.lock);
  return machine_.mouse.shape;
}

void Session::deliver_front(int64_t typed_ms) {
  Scripted next = script_.front();
  script_.pop_front();
  switch (next.kind) {
    case Scripted::Kind::key:
      if (next.extended) machine_.press(0);
      machine_.press(next.code);
      break;
    case Scripted::Kind::move:
      machine_.mouse_moved(next.x, next.y);
      break;
    case Scripted::Kind::press:
    case Scripted::Kind::release:
      machine_.mouse_button(next.x, next.kind == Scripted::Kind::press);
      break;
    case Scripted::Kind::wheel:
      machine_.mouse_wheel_turned(next.x);
      break;
    case Scripted::Kind::keys:
      machine_.keys_held(next.x);
      break;
  }
  last_delivery_ms_ = typed_ms;
  tests_since_delivery_ = 0;
  polling_since_ms_ = -1;
}

// A timed key counts as typed at its own moment, not when the program next
// looked: two keys 300 ms apart both come within one 1000 ms pause.
void Session::deliver_due() {
  while (!script_.empty() && script_.front().when == Scripted::When::after_ms &&
         clock_ms_ >= last_delivery_ms_ + script_.front().amount)
    deliver_front(last_delivery_ms_ + script_.front().amount);
}

// The program waits and the script's next step comes: a timed one at its
// moment, to which the clock moves on.
void Session::wait_for_front() {
  const Scripted& next = script_.front();
  if (next.when == Scripted::When::after_ms)
    clock_ms_ = std::max(clock_ms_, last_delivery_ms_ + next.amount);
  deliver_front(clock_ms_);
}

// The mouse moves on by itself while the program waits for a key: its steps
// before the next key come first.
void Session::await_key() {
  while (!script_.empty() && script_.front().kind != Scripted::Kind::key) wait_for_front();
  if (script_.empty()) pc::exit(script_ran_out);
  wait_for_front();
}

// A mouse step ends the wait at once; a key ends it as a wait for a key.
void Session::await_input() {
  if (!script_.empty() && script_.front().kind != Scripted::Kind::key)
    wait_for_front();
  else
    await_key();
}

void Session::retrace() {
  ++retraces_;
  clock_ms_ += retrace_ms;
  deliver_due();
}

void Session::key_test() {
  ++key_tests_total_;
  clock_ms_ += key_test_ms;
  ++tests_since_delivery_;
  if (polling_since_ms_ < 0) polling_since_ms_ = clock_ms_;
  const bool patience_over = clock_ms_ - polling_since_ms_ >= patience_ms;
  if (script_.empty()) {
    // Polling for a key that will never come, as time goes by.
    if (patience_over && clock_ms_ > polling_since_ms_) pc::exit(script_ran_out);
    return;
  }
  const Scripted& next = script_.front();
  switch (next.when) {
    case Scripted::When::asked:
      if (patience_over && clock_ms_ > polling_since_ms_) deliver_front(clock_ms_);
      break;
    case Scripted::When::after_ms:
      deliver_due();
      break;
    case Scripted::When::at_test:
      if (tests_since_delivery_ >= next.amount) deliver_front(clock_ms_);
      break;
  }
}

void Session::pause(int milliseconds) {
  pauses_.push_back(milliseconds);
  clock_ms_ += std::max(milliseconds, 0);
  deliver_due();
}

void Session::end_tone() {
  if (tone_sounding_) tones_.back().length_ms = clock_ms_ - tones_.back().start_ms;
  tone_sounding_ = false;
}

// A tone replaced at the moment it began was never heard (the program's
// tone between two beeps) and is not kept.
void Session::tone(int frequency_hz) {
  end_tone();
  if (!tones_.empty() && tones_.back().length_ms == 0 && tones_.back().start_ms == clock_ms_)
    tones_.pop_back();
  if (frequency_hz > 0) {
    tones_.push_back({frequency_hz, clock_ms_, 0});
    tone_sounding_ = true;
  }
}

// The beep takes its time on the virtual clock, like a pause that the
// program did not ask for: it is not among pauses(), but keys typed meanwhile
// come.
void Session::bell() {
  ++bells_;
  clock_ms_ += bell_ms;
  deliver_due();
}

}  // namespace pc::headless
