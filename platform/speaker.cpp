// The PC speaker: one square-wave tone or silence. The machine keeps the
// frequency for anyone who looks; the host makes it heard (or records it).
#include "platform/machine.h"

namespace pc {

void sound(int frequency_hz) {
  if (frequency_hz < 0) frequency_hz = 0;
  {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.speaker_hz = frequency_hz;
  }
  host().tone(frequency_hz);
}

void nosound() { sound(0); }

}  // namespace pc
