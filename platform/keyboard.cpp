// The keyboard queue as the program reads it, and the clock. Waiting and time
// belong to the host: a real window waits for the user, the test session for
// its script on a virtual clock.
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

}  // namespace pc
