// The keyboard queue as the program reads it, the clock, and the processor's
// rest until the keyboard or the mouse has news. Waiting and time belong to
// the host: a real window waits for the user, the test session for its
// script on a virtual clock.
#include "platform/machine.h"

namespace pc {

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

void halt() {
  Machine& m = machine();
  while (!m.key_waiting() && !m.mouse_news()) host().await_input();
}

}  // namespace pc
