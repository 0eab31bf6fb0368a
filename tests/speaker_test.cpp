// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker as a user hears the whole program: refused keys beep, one
// beep after the other, and the program goes on only when they are over, so
// a beep never sounds over the tune.
#include <gtest/gtest.h>

#include <string>

#include "flow/program.h"
#include "platform/headless/session.h"
#include "scratch.h"

namespace {

using pc::headless::Session;

// F7 at the accept prompt is two codes: 0, refused with a beep of two
// BELs, and its scan code 41h, which is `A` and accepts. The picture and its
// tune come only after the beep.
TEST(Speaker, ARefusedKeyBeepsBeforeThePictureAndItsTune) {
  ScratchDirectory scratch;
  Session session;
  session.key(' ');              // past the intro
  session.type("aaaa\r\r\r\r");  // mode 13h, formula a, defaults
  session.function_key(pc::scan::f7);
  std::string name = "vortalis";
  char* argv[] = {name.data(), nullptr};
  session.run([&] { return run_program(1, argv); });

  const auto& tones = session.tones();
  size_t first_bell = 0;
  while (first_bell < tones.size() && tones[first_bell].frequency_hz != pc::bell_hz) ++first_bell;
  ASSERT_EQ(first_bell + 6, tones.size()) << "not one beep and a tune";
  for (size_t i = first_bell; i < first_bell + 2; ++i) {
    EXPECT_EQ(tones[i].frequency_hz, pc::bell_hz) << i;
    EXPECT_EQ(tones[i].length_ms, pc::bell_ms) << i;
  }
  EXPECT_EQ(tones[first_bell + 1].start_ms, tones[first_bell].start_ms + pc::bell_ms);
  const int tune_hz[] = {220, 277, 329, 440};
  for (size_t n = 0; n < 4; ++n) EXPECT_EQ(tones[first_bell + 2 + n].frequency_hz, tune_hz[n]) << n;
  EXPECT_GE(tones[first_bell + 2].start_ms, tones[first_bell + 1].start_ms + pc::bell_ms)
      << "the tune began while the beep sounded";
  EXPECT_EQ(session.bells(), 2);
}

}  // namespace
