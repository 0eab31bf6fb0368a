// SPDX-License-Identifier: GPL-3.0-or-later
// Every key a PC keyboard can send, at every prompt of the program: each of
// the codes 0 to 255 on its own, and every function and cursor key as 0 and
// its scan code, is typed at the mode menu, the three prompts of the type
// menu, each of the four fields, the accept prompt, the review step, the
// save's key wait and the report.
//
// A small model of the dialogue, written from how each prompt is meant to
// answer, says for every key which prompt comes next and whether it beeps;
// the run must agree at every key wait: the prompt that the screen shows
// (read off the text screen, or off the picture) and the number of BELs so
// far. So a refused key beeps and the same prompt asks again with its
// screen as it was, an accepted key does what it is for, and every run ends
// with status 0 having taken every key typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/program.h"
#include "picture_text.h"
#include "platform/headless/session.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using pc::headless::Session;

enum class Prompt {
  mode,
  formula,
  color,
  inversion,
  field1,
  field2,
  field3,
  field4,
  accept,
  review,
  cycling,
  save_wait,
  report,
  ended
};

const char* const prompt_names[] = {
    "mode menu",   "formula prompt",  "colour prompt", "inversion prompt", "xcorner field",
    "xside field", "ycorner field",   "yside field",   "accept prompt",    "review step",
    "cycling",     "save's key wait", "report",        "the end"};

std::string name_of(Prompt p) { return prompt_names[static_cast<int>(p)]; }

bool is_field(Prompt p) { return p >= Prompt::field1 && p <= Prompt::field4; }

// ---- The dialogue, as each prompt answers a key ---------------------------------------

struct Model {
  Prompt at = Prompt::mode;
  std::string text;  // the field's text
  int bells = 0;
  bool farewell = false;

  void refuse() { bells += 2; }
  void end(bool with_farewell) {
    at = Prompt::ended;
    farewell = with_farewell;
  }

  void press(uint8_t key) {
    const int folded = key >= 'A' && key <= 'E' ? key + 32 : key;
    switch (at) {
      case Prompt::mode:
        if (key == pc::key_escape)
          end(true);
        else if (folded >= 'a' && folded <= 'e')
          at = Prompt::formula;
        else
          refuse();
        break;
      case Prompt::formula:
        if (key == pc::key_escape)
          end(true);
        else if (key >= 'a' && key <= 'x')
          at = Prompt::color;
        else
          refuse();
        break;
      case Prompt::color:
      case Prompt::inversion:
        if (key == pc::key_escape)
          end(true);
        else if (key == 'a' || key == 'b')
          at = at == Prompt::color ? Prompt::inversion : Prompt::field1;
        else
          refuse();
        break;
      case Prompt::field1:
      case Prompt::field2:
      case Prompt::field3:
      case Prompt::field4:
        press_field(key);
        break;
      case Prompt::accept:
        if (folded == 'a')
          at = Prompt::review;
        else if (folded == 'b')
          at = Prompt::field1;
        else if (folded == 'c')
          end(true);
        else
          refuse();
        break;
      case Prompt::review:
        at = key == pc::key_enter ? Prompt::cycling
             : key == pc::key_tab ? Prompt::save_wait
                                  : Prompt::report;
        break;
      case Prompt::cycling:
        at = key == pc::key_tab ? Prompt::save_wait : Prompt::report;
        break;
      case Prompt::save_wait:
        at = Prompt::report;
        break;
      case Prompt::report:
        at = Prompt::mode;
        break;
      case Prompt::ended:
        break;
    }
  }

  void press_field(uint8_t key) {
    if (key == pc::key_escape) {
      end(false);
    } else if (key == pc::key_backspace) {
      if (!text.empty()) text.pop_back();
    } else if (key == pc::key_enter) {
      char* stop = nullptr;
      if (!text.empty()) std::strtod(text.c_str(), &stop);
      if (text.empty() || *stop == '\0')
        at = static_cast<Prompt>(static_cast<int>(at) + 1);
      else
        refuse();  // "Not a valid float", and the field asks again
      text.clear();
    } else if (((key >= '0' && key <= '9') || key == '+' || key == '-' || key == '.') &&
               text.size() < 14) {
      text.push_back(static_cast<char>(key));
    }
  }
};

// What the user types at the prompt where the run goes on as usual.
uint8_t usual_key(Prompt p) {
  switch (p) {
    case Prompt::mode:  // 320 x 200: the cheapest picture
    case Prompt::formula:
    case Prompt::color:
    case Prompt::inversion:
    case Prompt::accept:
      return 'a';
    case Prompt::field1:
    case Prompt::field2:
    case Prompt::field3:
    case Prompt::field4:
      return pc::key_enter;
    default:
      return 'x';
  }
}

// ---- The prompt the screen shows ------------------------------------------------------

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The save marks each row it has read at both edges, colour 3 for rows 0
// to 3, 4 for rows 4 to 7 and so on.
bool edges_marked(const Session& session) {
  const pc::Machine& m = session.machine();
  for (int row = 0; row < m.height; ++row) {
    const uint8_t mark = static_cast<uint8_t>(3 + row / 4);
    if (session.pixel(0, row) != mark || session.pixel(m.width - 1, row) != mark) return false;
  }
  return true;
}

Prompt shown(const Session& session) {
  const pc::Machine& m = session.machine();
  if (m.width != 0) {
    if (picture_text(session, 7, 18, 9) == "formula: ") return Prompt::report;
    return edges_marked(session) ? Prompt::save_wait : Prompt::review;
  }
  if (contains(session.text_row(8), "SELECT GRAPHICS MODE")) return Prompt::mode;
  if (contains(session.text_row(6), "SELECT FRACTAL TYPE")) {
    if (contains(session.text_row(18), "Select color scheme:")) return Prompt::color;
    if (contains(session.text_row(18), "Inversion mapping? :")) return Prompt::inversion;
    return Prompt::formula;
  }
  if (contains(session.text_row(13), "For inversion mapping")) {
    const char* const labels[] = {"xcorner ==>", "xside ====>", "ycorner ==>", "yside ====>"};
    for (int n = 0; n < 4; ++n)
      if (m.cursor_row == 7 + n && session.text_at(17, 7 + n, 11) == labels[n])
        return static_cast<Prompt>(static_cast<int>(Prompt::field1) + n);
    if (m.cursor_row == 11 &&
        session.text_at(17, 11, 49) == "a: Accept entries  b: Start over  c: Quit program")
      return Prompt::accept;
  }
  return Prompt::ended;  // none that a key is read at
}

struct Wait {
  Prompt prompt;
  int bells;
  bool operator==(const Wait&) const = default;
};

std::string describe(const std::vector<Wait>& waits, size_t at) {
  if (at >= waits.size()) return "(none)";
  return name_of(waits[at].prompt) + " after " + std::to_string(waits[at].bells) + " bells";
}

// The text screen as a whole: every cell and the cursor.
std::string text_screen(const Session& session) {
  const pc::Machine& m = session.machine();
  std::string cells;
  for (int row = 1; row <= pc::text_rows; ++row)
    for (int column = 1; column <= pc::text_columns; ++column) {
      cells.push_back(static_cast<char>(m.text[row - 1][column - 1].character));
      cells.push_back(static_cast<char>(m.text[row - 1][column - 1].attribute));
    }
  return cells + std::to_string(m.cursor_column) + "," + std::to_string(m.cursor_row);
}

// Notes the prompt on the screen, the bells so far and the text screen at
// every key wait; the saved pictures go, so that a free name is always there.
class Watcher : public Session {
 public:
  std::vector<Wait> waits;
  std::vector<std::string> screens;
  void await_key() override {
    waits.push_back({shown(*this), bells()});
    screens.push_back(machine().width == 0 ? text_screen(*this) : std::string());
    if (waits.back().prompt == Prompt::save_wait || waits.back().prompt == Prompt::report)
      for (const fs::directory_entry& file : fs::directory_iterator(".")) fs::remove(file.path());
    Session::await_key();
  }
};

// ---- The keys --------------------------------------------------------------------------

struct Key {
  uint8_t code;
  bool function;  // 0, then `code` as its scan code
};

std::string describe(const Key& key) {
  return key.function ? "function key 0 + " + std::to_string(key.code)
                      : "code " + std::to_string(key.code);
}

std::vector<Key> every_key() {
  std::vector<Key> keys;
  for (int code = 0; code < 256; ++code) keys.push_back({static_cast<uint8_t>(code), false});
  namespace scan = pc::scan;
  for (uint8_t code :
       {scan::f1,   scan::f2,        scan::f3,      scan::f4,   scan::f5,    scan::f6,
        scan::f7,   scan::f8,        scan::f9,      scan::f10,  scan::f11,   scan::f12,
        scan::home, scan::up,        scan::page_up, scan::left, scan::right, scan::end,
        scan::down, scan::page_down, scan::insert,  scan::del})
    keys.push_back({code, true});
  return keys;
}

// A run being typed: each key goes to the session and through the model,
// and the wait it is read at is expected (none while the palette cycles:
// that key is found by the cycling's key test). A key that leaves the
// prompt as it was must leave its screen as it was too.
class Typist {
 public:
  Watcher session;
  Model model;
  std::vector<Wait> expected;
  std::vector<size_t> unchanged;  // waits whose screen the next wait shows again

  Typist() { session.key(' '); }  // ends the intro

  void type(const Key& key) {
    const Model before = model;
    if (model.at != Prompt::cycling) expected.push_back({model.at, model.bells});
    if (key.function) {
      session.function_key(key.code);
      model.press(0);
    } else {
      session.key(key.code);
    }
    model.press(key.code);
    if (model.at == before.at && model.text == before.text && model.at <= Prompt::accept)
      unchanged.push_back(expected.size() - 1);
  }
  void type(uint8_t code) { type(Key{code, false}); }

  // To `prompt` in its first state, through the next pass where needed; the
  // save's key wait comes after TAB at the review step.
  void reach(Prompt prompt) {
    while (is_field(model.at) && model.at == prompt && !model.text.empty()) type(pc::key_backspace);
    if (model.at == prompt) return;
    auto next = [&] {
      type(model.at == Prompt::review && prompt == Prompt::save_wait ? pc::key_tab
                                                                     : usual_key(model.at));
    };
    while (model.at != Prompt::mode) next();
    while (model.at != prompt) next();
  }

  void check(const std::string& where) {
    char program[] = "vortalis";
    char* argv[] = {program, nullptr};
    const int status = session.run([&] { return run_program(1, argv); });
    EXPECT_EQ(status, 0) << where;
    EXPECT_EQ(session.keys_left(), 0u) << where;
    ASSERT_EQ(model.at, Prompt::ended) << where;
    const std::string top = session.text_row(3);
    EXPECT_EQ(contains(top, "Thank you for using this program."), model.farewell) << where;
    size_t first = 0;
    while (first < expected.size() && first < session.waits.size() &&
           expected[first] == session.waits[first])
      ++first;
    EXPECT_EQ(session.waits.size(), expected.size()) << where;
    EXPECT_EQ(first, expected.size())
        << where << ": at key wait " << first << " the program showed "
        << describe(session.waits, first) << ", expected " << describe(expected, first);
    int changed = 0;
    for (size_t wait : unchanged)
      if (wait + 1 < session.screens.size() && session.screens[wait] != session.screens[wait + 1] &&
          ++changed <= 3)
        ADD_FAILURE() << where << ": the key read at wait " << wait << " ("
                      << describe(expected, wait) << ") changed the screen";
  }
};

class EveryKey : public ::testing::TestWithParam<Prompt> {
 protected:
  ScratchDirectory scratch;
};

TEST_P(EveryKey, IsRefusedWithABeepOrDoesWhatItIsFor) {
  const Prompt prompt = GetParam();
  // The keys that end the program, each in a run of its own; all the
  // others one after another in one run, each from the prompt as it first
  // asks.
  Typist run;
  for (const Key& key : every_key()) {
    Model probe;
    probe.at = prompt;
    if (key.function) probe.press(0);
    probe.press(key.code);
    if (probe.at == Prompt::ended) {
      Typist alone;
      alone.reach(prompt);
      alone.type(key);
      alone.check(name_of(prompt) + ", " + describe(key));
      continue;
    }
    run.reach(prompt);
    run.type(key);
  }
  run.reach(Prompt::mode);
  run.type(pc::key_escape);
  run.check(name_of(prompt) + ", every key that does not end the program");
}

INSTANTIATE_TEST_SUITE_P(Prompts, EveryKey,
                         ::testing::Values(Prompt::mode, Prompt::formula, Prompt::color,
                                           Prompt::inversion, Prompt::field1, Prompt::field2,
                                           Prompt::field3, Prompt::field4, Prompt::accept,
                                           Prompt::review, Prompt::save_wait, Prompt::report),
                         [](const ::testing::TestParamInfo<Prompt>& info) {
                           std::string name = name_of(info.param);
                           std::string out;
                           for (char c : name)
                             if (std::isalnum(static_cast<unsigned char>(c))) out.push_back(c);
                           return out;
                         });

}  // namespace
