// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard queue as the program reads it, the clock, and the processor's
// rest until the keyboard or the mouse has news. Waiting and time belong to
// the host: a real window waits for the user, the test session for its
// script on a virtual clock.
#include "platform/machine.h"

namespace pc {

int64_t Host::clock_ms() const {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

int getch() {
  Machine& m = machine();
  int code;
  while ((code = m.take_key()) < 0) host().await_key();
  return code;
}

bool kbhit() {
  host().key_test();
  return machine().key_waiting();
}

void delay(int milliseconds) { host().pause(milliseconds); }

int64_t clock_ms() { return host().clock_ms(); }

void halt() {
  Machine& m = machine();
  while (!m.key_waiting() && !m.mouse_news()) host().await_input();
}

}  // namespace pc
