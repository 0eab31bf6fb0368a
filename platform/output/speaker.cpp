// SPDX-License-Identifier: GPL-3.0-or-later
// The square wave comes from a naive one with PolyBLEP corrections at its
// two edges: each jump is smoothed over one sample on either side, which
// removes most of the energy that would fold back below the Nyquist
// frequency. Tones at or above Nyquist cannot be shown and stay silent.
#include "platform/output/speaker.h"

#include <algorithm>

namespace pc::output {

namespace {
// The PolyBLEP residual for an edge at phase 0, with `t` the phase and `dt`
// the phase step per sample.
double poly_blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double square(double phase, double dt) {
  double value = phase < 0.5 ? 1.0 : -1.0;
  value += poly_blep(phase, dt);
  double falling = phase + 0.5;
  if (falling >= 1.0) falling -= 1.0;
  value -= poly_blep(falling, dt);
  return value;
}
}  // namespace

Speaker::Speaker(int sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz), ramp_step_(1000.0f / (ramp_ms * float(sample_rate_hz))) {}

void Speaker::fill(float* out, int count, int tone_hz) {
  const double nyquist_hz = sample_rate_hz_ / 2.0;
  for (int i = 0; i < count; ++i) {
    const bool sounding = tone_hz > 0 && tone_hz < nyquist_hz;
    if (sounding) {
      if (level_ == 0) phase_ = 0;
      playing_hz_ = tone_hz;
      level_ = std::min(1.0f, level_ + ramp_step_);
    } else {
      level_ = std::max(0.0f, level_ - ramp_step_);
    }
    if (level_ == 0) {
      out[i] = 0;
      continue;
    }
    const double dt = playing_hz_ / sample_rate_hz_;
    out[i] = float(square(phase_, dt)) * speaker_volume * level_;
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace pc::output
