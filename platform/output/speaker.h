// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker as sound samples: a square wave at the frequency the
// machine's speaker sounds (the program's tone, or the beep of a BEL in its
// place), band-limited so that high notes do not alias, and ramped in and
// out so that notes start and stop without a click. The window's audio
// callback calls `fill` with the current tone; the page's oscillator, which
// the browser band-limits, sounds at the same volume with the same ramps.
#pragma once

#include <cstdint>

namespace pc::output {

inline constexpr float speaker_volume = 0.2f;  // of full scale
inline constexpr float ramp_ms = 4.0f;

class Speaker {
 public:
  explicit Speaker(int sample_rate_hz);

  // Writes `count` samples of the speaker sounding `tone_hz` (0: silent).
  void fill(float* out, int count, int tone_hz);

 private:
  int sample_rate_hz_;
  double phase_ = 0;       // of the square wave, 0 to 1
  double playing_hz_ = 0;  // kept while the sound fades out
  float level_ = 0;        // envelope, 0 to 1
  float ramp_step_;
};

}  // namespace pc::output
