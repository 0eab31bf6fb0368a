// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tune.h"

#include "platform/pc.h"

namespace {

// Plays the tones in order, each replacing the one before, then silences the last.
constexpr int tune_hz[] = {220, 277, 329, 440};
constexpr int note_ms = 100;

}  // namespace

void play_tune() {
  for (int frequency_hz : tune_hz) {
    pc::sound(frequency_hz);
    pc::delay(note_ms);
  }
  pc::nosound();
}
