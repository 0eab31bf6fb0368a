// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a thread of its own, a worker of the page's: its waits
// block on a mutex and a condition variable, as the desktop window's
// program thread does, while the page's thread goes on taking events and
// drawing frames, and ends a wait by changing what it waits for (a key, the
// mouse's news, the frame count) under the mutex. The pictures are computed
// on the engine's workers meanwhile, one for each processor the browser
// reports. The speaker's tone goes to the page's thread, where the page's
// sound is, without waiting (library.js proxies it).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/web/private/host.h"

extern "C" void web_tone(int frequency_hz);  // library.js

namespace pc::web {

namespace {

class ThreadHost : public PageHost {
 public:
  explicit ThreadHost(Machine& machine) : machine_(machine) {}

  // The program's thread.
  void await_key() override {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return machine_.key_waiting(); });
  }
  void await_input() override {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return machine_.key_waiting() || machine_.mouse_news(); });
  }
  // The next frame the page shows is the display's next retrace.
  void retrace() override {
    std::unique_lock guard(lock_);
    const uint64_t now = frames_;
    wake_.wait(guard, [&] { return frames_ != now; });
  }
  void pause(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  void tone(int frequency_hz) override { web_tone(frequency_hz); }
  void bell() override { pause(bell_ms); }

  // The page's thread.
  void woken() override {
    // Taking the lock orders the machine's change before a waiter's next look.
    { std::lock_guard guard(lock_); }
    wake_.notify_all();
  }
  void frame_shown() override {
    {
      std::lock_guard guard(lock_);
      ++frames_;
    }
    wake_.notify_all();
  }

 private:
  Machine& machine_;
  std::mutex lock_;
  std::condition_variable wake_;
  uint64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<PageHost> make_host(Machine& machine) {
  return std::make_unique<ThreadHost>(machine);
}

// The page's thread must not wait for the program, so the program's thread
// is left to itself: the page (and with it the machine and the host) lasts
// as long as the program can.
void start_program(Machine& machine, PageHost& host, std::function<int()> program) {
  std::thread([&machine, &host, program = std::move(program)] {
    pc::run(machine, host, program);
    program_ended();
  }).detach();
}

}  // namespace pc::web
