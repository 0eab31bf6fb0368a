// SPDX-License-Identifier: GPL-3.0-or-later
// The number editor on any stream of key codes, through the headless
// machine. It never fails; ENTER on an empty field gives the default, ENTER
// on text that strtod reads to its end gives what strtod gives, any other
// ENTER refuses the text and starts the field empty again; ESC ends the
// program with status 0. The text is followed here as the user sees it:
// digits, signs and points are kept up to 14, BACKSPACE takes the last one
// back, every other code is dropped. While it waits, the field shows that
// text (or the default) with the cursor just after it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/headless/session.h"
#include "screens/paramentry.h"

namespace {

using pc::headless::Session;

constexpr int column = 29, row = 7;
constexpr int length = 15;  // as the main loop passes it: 14 characters
constexpr uint8_t backspace = 8, enter = 13, esc = 27;
constexpr double defaults[] = {-1.6, 3.2, -1.2, 2.4, -0.8, 1.6, -0.6, 1.2};

struct Outcome {
  enum { returned, ended, waiting } how;
  double value = 0;
  size_t keys_read = 0;
  std::string text;  // while waiting: the field's text
};

Outcome follow(const uint8_t* keys, size_t count, double deflt) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t key = keys[i];
    if (key == esc) return {Outcome::ended, 0, i + 1, {}};
    if (key == backspace) {
      if (!text.empty()) text.pop_back();
    } else if (key == enter) {
      if (text.empty()) return {Outcome::returned, deflt, i + 1, {}};
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      if (*end == '\0') return {Outcome::returned, value, i + 1, {}};
      text.clear();
    } else if (((key >= '0' && key <= '9') || key == '+' || key == '-' || key == '.') &&
               text.size() < length - 1) {
      text.push_back(static_cast<char>(key));
    }
  }
  return {Outcome::waiting, 0, count, text};
}

void check(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "number editor: %s %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const double deflt = defaults[data[0] % std::size(defaults)];
  const uint8_t* keys = data + 1;
  const size_t count = size - 1;

  pc::AdapterConfig adapter;
  adapter.memory_blocks = 1;
  Session session(adapter);
  for (size_t i = 0; i < count; ++i) session.key(keys[i]);
  double result = 0;
  const int status = session.run([&] {
    result = floatinput(column, row, length, deflt);
    return 0;
  });

  const Outcome expected = follow(keys, count, deflt);
  check(session.keys_left() == count - expected.keys_read, "read the wrong number of keys");
  switch (expected.how) {
    case Outcome::returned:
      check(status == 0, "did not return");
      check(std::memcmp(&result, &expected.value, sizeof result) == 0, "returned the wrong value",
            std::to_string(result) + " instead of " + std::to_string(expected.value));
      break;
    case Outcome::ended:
      check(status == 0, "ESC did not end the program with status 0");
      break;
    case Outcome::waiting: {
      check(status == pc::headless::script_ran_out, "stopped waiting for keys");
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.1f [default] ", deflt);
      const std::string field = expected.text.empty()
                                    ? std::string(shown)
                                    : expected.text + std::string(28 - expected.text.size(), ' ');
      check(session.text_at(column, row, static_cast<int>(field.size())) == field, "shows",
            "'" + session.text_at(column, row, 28) + "' instead of '" + field + "'");
      const pc::Machine& machine = session.machine();
      check(machine.cursor_column == column + static_cast<int>(expected.text.size()) &&
                machine.cursor_row == row,
            "left the cursor elsewhere");
      break;
    }
  }
  return 0;
}
