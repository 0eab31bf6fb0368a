// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker sound of the desktop window: pitch, level, clean starts and
// stops and little aliasing. No audio device is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/output/speaker.h"

namespace {

using pc::output::Speaker;
using pc::output::speaker_volume;

constexpr int rate_hz = 48000;

std::vector<float> play(Speaker& speaker, int samples, int tone_hz) {
  std::vector<float> out(size_t(samples), 99.0f);
  // In callback-sized pieces, as the audio device asks.
  for (int done = 0; done < samples; done += 512)
    speaker.fill(out.data() + done, std::min(512, samples - done), tone_hz);
  return out;
}

int sign_changes(const std::vector<float>& s, size_t from, size_t to) {
  int changes = 0;
  for (size_t i = from + 1; i < to; ++i) changes += (s[i - 1] >= 0) != (s[i] >= 0);
  return changes;
}

float peak(const std::vector<float>& s, size_t from, size_t to) {
  float p = 0;
  for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(s[i]));
  return p;
}

// Amplitude of the component at `hz` (Goertzel), relative to full scale.
double amplitude_at(const std::vector<float>& s, size_t from, size_t to, double hz) {
  const double w = 2 * std::numbers::pi * hz / rate_hz;
  double re = 0, im = 0;
  for (size_t i = from; i < to; ++i) {
    re += s[i] * std::cos(w * double(i));
    im += s[i] * std::sin(w * double(i));
  }
  return 2 * std::hypot(re, im) / double(to - from);
}

TEST(Speaker, SilentAtZero) {
  Speaker speaker(rate_hz);
  std::vector<float> s = play(speaker, rate_hz / 10, 0);
  EXPECT_EQ(peak(s, 0, s.size()), 0.0f);
}

TEST(Speaker, ToneHasItsPitchAndAModerateLevel) {
  for (int hz : {131, 440, 1000, 2637}) {
    Speaker speaker(rate_hz);
    std::vector<float> s = play(speaker, rate_hz, hz);
    // Two sign changes a period, over the second after the ramp.
    EXPECT_NEAR(sign_changes(s, rate_hz / 100, s.size()), 2 * hz * 0.99, 3) << hz;
    EXPECT_GT(peak(s, rate_hz / 10, s.size()), 0.9f * speaker_volume) << hz;
    EXPECT_LT(peak(s, 0, s.size()), 1.3f * speaker_volume) << hz;
  }
}

// A click is a jump: the first samples of a note, and the last before it
// falls silent, stay far below the tone's level; silence comes within the
// ramp.
TEST(Speaker, NotesStartAndStopWithoutAJump) {
  Speaker speaker(rate_hz);
  std::vector<float> start = play(speaker, rate_hz / 10, 440);
  EXPECT_LT(peak(start, 0, 8), 0.05f * speaker_volume);
  std::vector<float> stop = play(speaker, rate_hz / 10, 0);
  const size_t ramp = size_t(pc::output::ramp_ms * rate_hz / 1000) + 1;
  EXPECT_GT(peak(stop, 0, 8), 0.8f * speaker_volume);  // the tone fades, not cut
  EXPECT_LT(peak(stop, ramp - 8, ramp), 0.05f * speaker_volume);
  EXPECT_EQ(peak(stop, ramp, stop.size()), 0.0f);
  EXPECT_GT(peak(stop, 0, ramp / 2), peak(stop, ramp / 2, ramp));  // only ever softer
}

// A 7 kHz square at 48 kHz: a naive one folds its fifth harmonic (35 kHz)
// back to 13 kHz at a fifth of the fundamental's level.
TEST(Speaker, HighTonesHaveLittleAliasing) {
  Speaker speaker(rate_hz);
  std::vector<float> s = play(speaker, rate_hz, 7000);
  const double fundamental = amplitude_at(s, rate_hz / 10, s.size(), 7000);
  const double folded = amplitude_at(s, rate_hz / 10, s.size(), 48000 - 5 * 7000);
  EXPECT_GT(fundamental, 0.5 * speaker_volume);
  EXPECT_LT(folded, fundamental / 20) << folded / fundamental;
}

}  // namespace
