// SPDX-License-Identifier: GPL-3.0-or-later
// The program on the page's own thread, the one the page's script, events
// and drawing have. Its waits (a key, a pause, and now and then a key test
// while it computes) hand the thread back to the browser: Asyncify unwinds
// the program's stack into memory and winds it up again when the wait is
// over (asyncify.js), so the program's loops stay as they are and the page
// stays alive. A key test yields only once the program has computed for
// about a frame, so that the picture grows visibly and keys are seen at
// once.
#include <emscripten.h>

#include "platform/web/private/host.h"

extern "C" {
// asyncify.js: each returns once the browser has run.
void web_sleep_until_woken();
void web_yield();
void web_await_frame();
void web_wake();
// library.js.
void web_tone(int frequency_hz);
}

namespace pc::web {

namespace {

constexpr double yield_interval_ms = 15;

class AsyncifyHost : public PageHost {
 public:
  explicit AsyncifyHost(Machine& machine) : machine_(machine) {}

  void await_key() override {
    while (!machine_.key_waiting()) web_sleep_until_woken();
    yielded();
  }
  void await_input() override {
    while (!machine_.key_waiting() && !machine_.mouse_news()) web_sleep_until_woken();
    yielded();
  }
  void retrace() override {
    web_await_frame();
    yielded();
  }
  void key_test() override {
    if (emscripten_get_now() - last_yield_ms_ >= yield_interval_ms) {
      web_yield();
      yielded();
    }
  }
  void pause(int milliseconds) override {
    emscripten_sleep(unsigned(milliseconds > 0 ? milliseconds : 0));
    yielded();
  }
  void tone(int frequency_hz) override { web_tone(frequency_hz); }
  // The beep is the speaker's tone meanwhile.
  void bell() override { pause(bell_ms); }

  void woken() override { web_wake(); }
  // The program waits for the display's frames itself (web_await_frame).
  void frame_shown() override {}

 private:
  void yielded() { last_yield_ms_ = emscripten_get_now(); }

  Machine& machine_;
  double last_yield_ms_ = 0;
};

}  // namespace

std::unique_ptr<PageHost> make_host(Machine& machine) {
  return std::make_unique<AsyncifyHost>(machine);
}

void start_program(Machine& machine, PageHost& host, std::function<int()> program) {
  pc::run(machine, host, program);
  program_ended();
}

}  // namespace pc::web
