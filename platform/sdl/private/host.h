// SPDX-License-Identifier: GPL-3.0-or-later
// The host that the program's thread waits on in the window: the main
// thread ends its waits by pressing keys, by the mouse's news, by each frame
// it shows, or by the window being closed, which ends the program at its
// next wait. The audio thread reads the speaker's tone from here.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/machine.h"
#include "platform/pc.h"

namespace pc::sdl {

class WindowHost : public Host {
 public:
  explicit WindowHost(Machine& machine) : machine_(machine) {}

  // Program thread.
  void await_key() override {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return closed_ || machine_.key_waiting(); });
    leave_if_closed(guard);
  }
  void await_input() override {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return closed_ || machine_.key_waiting() || machine_.mouse_news(); });
    leave_if_closed(guard);
  }
  // The next frame the window shows is the display's next retrace.
  void retrace() override {
    std::unique_lock guard(lock_);
    const uint64_t now = frames_;
    wake_.wait(guard, [&] { return closed_ || frames_ != now; });
    leave_if_closed(guard);
  }
  void key_test() override {
    std::unique_lock guard(lock_);
    leave_if_closed(guard);
  }
  void pause(int milliseconds) override {
    std::unique_lock guard(lock_);
    wake_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return closed_; });
    leave_if_closed(guard);
  }
  void tone(int frequency_hz) override { tone_hz_.store(frequency_hz, std::memory_order_relaxed); }
  void bell() override { pause(bell_ms); }

  // Main thread.
  void press(const KeyPress& keys) {
    machine_.press(keys);
    woken();
  }
  // The mouse driver has news (the machine has it already).
  void mouse_changed() { woken(); }
  // A frame of the window has gone by.
  void frame_shown() {
    {
      std::lock_guard guard(lock_);
      ++frames_;
    }
    wake_.notify_all();
  }
  void close() {
    {
      std::lock_guard guard(lock_);
      closed_ = true;
    }
    wake_.notify_all();
  }

  // Audio thread.
  int tone_hz() const { return tone_hz_.load(std::memory_order_relaxed); }

 private:
  void woken() {
    // Taking the lock orders the machine's change before a waiter's next look.
    { std::lock_guard guard(lock_); }
    wake_.notify_all();
  }

  // The window was closed: the program ends here, with status 0.
  void leave_if_closed(std::unique_lock<std::mutex>& guard) {
    if (!closed_) return;
    guard.unlock();
    pc::exit(0);
  }

  Machine& machine_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool closed_ = false;
  uint64_t frames_ = 0;
  std::atomic<int> tone_hz_{0};
};

}  // namespace pc::sdl
