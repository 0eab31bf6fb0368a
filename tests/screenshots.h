// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the machine's screens for the screen tests: the 80 x 25 text
// screen as rows of characters and attributes, built from a layout or taken
// from the machine, and a session that takes one at every pause, so that a
// test sees what stood on the screen while the program held still.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/headless/session.h"

namespace screenshots {

inline constexpr int columns = pc::text_columns;
inline constexpr int rows = pc::text_rows;

// The text screen: characters and attributes, row by row.
struct TextScreen {
  std::string characters[rows];
  std::string attributes[rows];  // one byte per cell

  explicit TextScreen(uint8_t attribute = 0x07) {
    for (int r = 0; r < rows; ++r) {
      characters[r] = std::string(columns, ' ');
      attributes[r] = std::string(columns, char(attribute));
    }
  }

  // `text` from column, row on (both from 1), all in one attribute.
  void put(int column, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      characters[row - 1][column - 1 + i] = text[i];
      attributes[row - 1][column - 1 + i] = char(attribute);
    }
  }

  char character(int column, int row) const { return characters[row - 1][column - 1]; }
  uint8_t attribute(int column, int row) const { return uint8_t(attributes[row - 1][column - 1]); }
};

// Caller must not hold the machine's lock.
inline TextScreen capture(const pc::Machine& machine) {
  TextScreen screen;
  std::lock_guard guard(machine.lock);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      screen.characters[r][c] = char(machine.text[r][c].character);
      screen.attributes[r][c] = char(machine.text[r][c].attribute);
    }
  return screen;
}

inline std::string hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (char b : bytes) {
    std::snprintf(two, sizeof two, "%02X", unsigned(uint8_t(b)));
    out += two;
  }
  return out;
}

// Row by row, so that a failure names the row and shows it whole.
inline void expect_screen(const TextScreen& expected, const TextScreen& actual,
                          const std::string& what) {
  for (int r = 0; r < rows; ++r) {
    EXPECT_EQ(expected.characters[r], actual.characters[r]) << what << ", row " << r + 1;
    EXPECT_EQ(hex(expected.attributes[r]), hex(actual.attributes[r]))
        << what << ", attributes of row " << r + 1;
  }
}

// A session that keeps the text screen, and in a graphics mode the first
// `video_bytes` of video memory, as they stand at each pause.
class Recording : public pc::headless::Session {
 public:
  using Session::Session;

  struct Still {
    int milliseconds;
    TextScreen text;
    std::vector<uint8_t> video;
    int key_tests;
  };
  std::vector<Still> stills;
  uint32_t video_bytes = 0;
  int shortest_recorded_ms = 0;

  void pause(int milliseconds) override {
    if (milliseconds >= shortest_recorded_ms) {
      Still still{milliseconds, capture(machine()), std::vector<uint8_t>(video_bytes), key_tests()};
      machine().copy_video(0, video_bytes, still.video.data());
      stills.push_back(std::move(still));
    }
    Session::pause(milliseconds);
  }
};

}  // namespace screenshots
