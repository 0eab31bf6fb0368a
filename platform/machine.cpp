// SPDX-License-Identifier: GPL-3.0-or-later
// The machine as a whole: its keyboard queue and video memory, and the
// power switch (run and exit) that puts one machine and its host in charge
// of every pc:: call.
#include "platform/machine.h"

#include <algorithm>
#include <cstring>

#include "platform/private/core.h"

namespace pc {

namespace core {
Machine* current_machine = nullptr;
Host* current_host = nullptr;
}  // namespace core

namespace {
// A VGA has at least one 64 KB block however little the VESA BIOS reports.
uint32_t installed_bytes(const AdapterConfig& config) {
  return std::max<uint32_t>(config.memory_blocks, 1) * video_block_bytes;
}

// The program walks the mode list up to FFFFh: a list without one would
// send it past the end.
AdapterConfig with_terminated_modes(AdapterConfig config) {
  if (config.modes.empty() || config.modes.back() != vbe_end_of_modes)
    config.modes.push_back(vbe_end_of_modes);
  return config;
}

// Switches the machine off again however the program leaves run().
struct PowerSwitch {
  PowerSwitch(Machine& machine, Host& host) {
    core::current_machine = &machine;
    core::current_host = &host;
    std::lock_guard guard(machine.lock);
    core::aim_windows(machine);
  }
  ~PowerSwitch() {
    core::current_machine = nullptr;
    core::current_host = nullptr;
    detail::window_a = detail::window_b = nullptr;
  }
  PowerSwitch(const PowerSwitch&) = delete;
  PowerSwitch& operator=(const PowerSwitch&) = delete;
};
}  // namespace

Machine::Machine(AdapterConfig adapter)
    : config(with_terminated_modes(std::move(adapter))),
      vram_bytes_(installed_bytes(config)),
      vram_(std::make_unique<uint8_t[]>(vram_bytes_ + video_block_bytes)),
      changed_{0, vram_bytes_} {
  core::load_default_dac(*this);
}

Machine::~Machine() {
  if (core::current_machine == this) {
    core::current_machine = nullptr;
    detail::window_a = detail::window_b = nullptr;
  }
}

void Machine::press(uint8_t code) {
  std::lock_guard guard(keys_lock_);
  keys_.push_back(code);
}

void Machine::press(const KeyPress& keys) {
  std::lock_guard guard(keys_lock_);
  keys_.insert(keys_.end(), keys.codes, keys.codes + keys.count);
}

bool Machine::key_waiting() const {
  std::lock_guard guard(keys_lock_);
  return !keys_.empty();
}

// Eight bytes at a time: each is still its own relaxed load, as every
// access to video memory is, but the copy is compared and stored in words.
bool Machine::refresh_copy(uint32_t address, uint32_t count, uint8_t* copy) const {
  count = address < vram_bytes_ ? std::min(count, vram_bytes_ - address) : 0;
  const uint8_t* from = vram_.get() + address;
  uint64_t differ = 0;
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word = 0;
    for (int b = 0; b < 8; ++b) word |= uint64_t{core::load_byte(from + i + b)} << (8 * b);
    uint64_t before;
    std::memcpy(&before, copy + i, sizeof before);
    differ |= word ^ before;
    std::memcpy(copy + i, &word, sizeof word);
  }
  for (; i < count; ++i) {
    const uint8_t value = core::load_byte(from + i);
    differ |= uint8_t(value ^ copy[i]);
    copy[i] = value;
  }
  return differ != 0;
}

int Machine::take_key() {
  std::lock_guard guard(keys_lock_);
  if (keys_.empty()) return -1;
  int code = keys_.front();
  keys_.pop_front();
  return code;
}

bool Machine::mouse_moved(int x, int y) {
  std::lock_guard guard(lock);
  if (mouse.away || x != mouse.x || y != mouse.y) {
    mouse.x = x;
    mouse.y = y;
    mouse.away = false;
    ++mouse.changes;
  }
  return mouse_place().over;
}

void Machine::mouse_away() {
  std::lock_guard guard(lock);
  if (mouse.away) return;
  mouse.away = true;
  ++mouse.changes;
}

MouseStatus Machine::mouse_place() const {
  const int x = std::clamp(mouse.x, 0, std::max(width - 1, 0));
  const int y = std::clamp(mouse.y, 0, std::max(height - 1, 0));
  const bool over = !mouse.away && x == mouse.x && y == mouse.y && width > 0 && height > 0;
  return {x, y, mouse.held, over};
}

void Machine::mouse_button(int button, bool down) {
  if (button < 0 || button >= mouse_buttons) return;
  std::lock_guard guard(lock);
  const int bit = 1 << button;
  if (((mouse.held & bit) != 0) == down) return;
  mouse.held ^= bit;
  const MouseStatus place = mouse_place();
  MouseClicks& clicks = down ? mouse.presses[button] : mouse.releases[button];
  clicks = {clicks.count + 1, place.x, place.y, place.over, keyboard_flags};
  ++mouse.changes;
}

void Machine::mouse_wheel_turned(int steps) {
  std::lock_guard guard(lock);
  mouse.wheel += steps;
  mouse.wheel_keys = keyboard_flags;
  ++mouse.changes;
}

bool Machine::mouse_news() const {
  std::lock_guard guard(lock);
  return mouse.changes != mouse.seen;
}

void Machine::keys_held(int keys) {
  std::lock_guard guard(lock);
  keyboard_flags = keys & (shift_left | shift_right | ctrl_pressed | alt_pressed);
}

uint8_t Machine::video_byte(uint32_t address) const {
  return address < vram_bytes_ ? core::load_byte(&vram_[address]) : 0;
}

void Machine::copy_video(uint32_t address, uint32_t count, uint8_t* out) const {
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t at = uint64_t{address} + i;
    out[i] = at < vram_bytes_ ? core::load_byte(&vram_[at]) : 0;
  }
}

void Machine::mark_video_changed(uint32_t begin, uint32_t end) {
  end = std::min(end, vram_bytes_);
  if (begin >= end) return;
  if (changed_.empty()) {
    changed_ = {begin, end};
  } else {
    changed_.begin = std::min(changed_.begin, begin);
    changed_.end = std::max(changed_.end, end);
  }
}

VideoRange Machine::take_changed_video() {
  mark_video_changed(window_a_base, window_a_base + video_block_bytes);
  const VideoRange changed = changed_;
  changed_ = {};
  return changed;
}

int run(Machine& machine, Host& host, const std::function<int()>& program) {
  PowerSwitch on(machine, host);
  try {
    return program();
  } catch (const core::PowerOff& off) {
    return off.status;
  }
}

Machine& machine() { return *core::current_machine; }
Host& host() { return *core::current_host; }

void exit(int status) { throw core::PowerOff{status}; }

}  // namespace pc
