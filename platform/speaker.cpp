// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker: one square-wave tone or silence. The machine keeps the
// frequency for anyone who looks; the host makes it heard (or records it).
// The BIOS's beep goes through the same speaker, so it interrupts a tone
// rather than sounding beside it.
#include "platform/machine.h"
#include "platform/private/core.h"

namespace pc {

namespace {
void set_speaker(int frequency_hz) {
  {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    m.speaker_hz = frequency_hz;
  }
  host().tone(frequency_hz);
}
}  // namespace

void sound(int frequency_hz) { set_speaker(frequency_hz < 0 ? 0 : frequency_hz); }

void nosound() { sound(0); }

namespace core {
void ring_bell() {
  int program_hz;
  {
    Machine& m = machine();
    std::lock_guard guard(m.lock);
    program_hz = m.speaker_hz;
  }
  set_speaker(bell_hz);
  host().bell();
  set_speaker(program_hz);
}
}  // namespace core

}  // namespace pc
