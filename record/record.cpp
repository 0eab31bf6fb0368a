// SPDX-License-Identifier: GPL-3.0-or-later
// The record is written from the picture as it is drawn (limited,
// canonical, as doubles where doubles draw it), and read back line by line
// by name, each value as strictly as the command line reads it and only in
// the form the record writes it, within the ranges that the programs draw:
// a record that lacks a line, holds one that cannot be read or one out of
// range is refused whole, naming the line.
#include "record/record.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string_view>

#include "engine/catalogue.h"
#include "engine/wide_window.h"
#include "record/numbers.h"
#include "record/quoting.h"

namespace {

// The most significant digits of a double's shortest text.
constexpr int double_text_digits = 17;

// Whether `text` is a window value in the form that number_text and
// engine::window_texts write one: a minus sign or none, an integer part
// without leading zeros, a fraction without trailing zeros but where they
// tell a wider value's precision (past a double's digits), and an exponent
// with its sign.
bool in_written_form(std::string_view text) {
  const bool zeros_count = significant_digits(text) > double_text_digits;
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  const size_t integer = std::min(text.find_first_not_of("0123456789"), text.size());
  if (integer == 0 || (integer > 1 && text[0] == '0')) return false;
  text.remove_prefix(integer);
  if (!text.empty() && text[0] == '.') {
    const size_t fraction = std::min(text.find_first_not_of("0123456789", 1), text.size());
    if (fraction == 1 || (text[fraction - 1] == '0' && !zeros_count)) return false;
    text.remove_prefix(fraction);
  }
  if (text.empty()) return true;
  return text.size() > 2 && text[0] == 'e' && (text[1] == '+' || text[1] == '-') &&
         is_digits(text.substr(2));
}

// Whether `text` is a whole number as std::to_string writes one that is not
// negative.
bool in_integer_form(std::string_view text) {
  return is_digits(text) && (text.size() == 1 || text[0] != '0');
}

// The value of the line "name: value" of a record; nullopt without one.
std::optional<std::string> recorded_line(const std::string& record, const std::string& name) {
  const std::string start = name + ": ";
  for (size_t at = 0; at < record.size();) {
    const size_t end = std::min(record.find('\n', at), record.size());
    if (record.compare(at, start.size(), start) == 0)
      return record.substr(at + start.size(), end - at - start.size());
    at = end + 1;
  }
  return std::nullopt;
}

// The recorded lines read into `recorded`; the problem names the line that
// is missing or cannot be read.
Result<> read_recorded_lines(const std::string& record, Recorded& recorded) {
  std::optional<std::string> lines[4];
  const char* const names[] = {"formula", "scheme", "inversion", "window"};
  for (int k = 0; k < 4; ++k)
    if (!(lines[k] = recorded_line(record, names[k])))
      return Problem{std::string("no ") + names[k] + " line"};
  const auto unreadable = [](const char* name, const std::string& value) {
    return Problem{std::string("its ") + name + " line " + quoted(value) + " cannot be read"};
  };
  const engine::Formula* formula = nullptr;
  for (const engine::Formula& f : engine::catalogue)
    if (*lines[0] == std::string(1, f.letter) + " (" + f.name + ")") formula = &f;
  if (formula == nullptr) return unreadable(names[0], *lines[0]);
  recorded.choice = formula->choice;
  const Name* scheme = nullptr;
  for (const Name& name : schemes)
    if (*lines[1] == name.word) scheme = &name;
  if (scheme == nullptr) return unreadable(names[1], *lines[1]);
  recorded.scheme = engine::Scheme(scheme->value);
  if (*lines[2] != "on" && *lines[2] != "off") return unreadable(names[2], *lines[2]);
  recorded.invflag = *lines[2] == "on";
  std::istringstream values(*lines[3] + " ");
  for (std::string& value : recorded.window) {
    std::string word;
    const bool read = std::getline(values, word, ' ') && in_written_form(word) &&
                      bool(read_window_value(word));
    if (!read) return unreadable(names[3], *lines[3]);
    value = word;
  }
  if (values.peek() != std::char_traits<char>::eof()) return unreadable(names[3], *lines[3]);
  const engine::Window nearest = nearest_window(recorded.window);
  for (const FieldLimit& limit : limits) {
    const double leading = nearest.*limit.nearest;
    if (engine::limited(limit.limit, leading) != leading)
      return Problem{"its window line " + quoted(*lines[3]) + " is outside the dialogue's limits"};
  }
  const std::optional<std::string> rotation = recorded_line(record, "rotation");
  bool out_of_range = false;
  const std::optional<int> rotate = rotation && in_integer_form(*rotation)
                                        ? read_integer(*rotation, 0, rotations - 1, out_of_range)
                                        : std::nullopt;
  if (!rotate) return rotation ? unreadable("rotation", *rotation) : Problem{"no rotation line"};
  recorded.rotate = *rotate;
  // A record without a steps line is of a picture of 256 steps, as every
  // record was before the limit could be set.
  if (const std::optional<std::string> steps = recorded_line(record, "steps")) {
    const std::optional<int> limit =
        in_integer_form(*steps)
            ? read_integer(*steps, engine::least_step_limit, engine::most_step_limit, out_of_range)
            : std::nullopt;
    if (!limit) return unreadable("steps", *steps);
    recorded.steps = *limit;
  }
  return {};
}

// The texts space apart.
std::string joined(const engine::WindowTexts& texts) {
  std::string text;
  for (const std::string& value : texts) text += (text.empty() ? "" : " ") + value;
  return text;
}

}  // namespace

engine::WindowTexts recorded_window(const engine::WideWindow& window, int columns, int rows) {
  if (engine::precision_needed(window, columns, rows) != engine::Precision::doubles)
    return engine::window_texts(window);
  const engine::Window doubles = engine::double_window(window);
  engine::WindowTexts texts;
  for (size_t k = 0; k < texts.size(); ++k) texts[k] = number_text(doubles.*limits[k].nearest);
  return texts;
}

std::string window_text(const engine::WideWindow& window, int columns, int rows) {
  return joined(recorded_window(window, columns, rows));
}

std::string still_command(const Recorded& picture) {
  std::string command = std::string(renderer_name) + " --formula ";
  command += static_cast<char>('a' + picture.choice - 1);
  command += std::string(" --scheme ") + word_of(schemes, int(picture.scheme));
  if (picture.invflag) command += " --inversion";
  command += " --window " + joined(picture.window);
  command += " --size " + size_text(picture.width, picture.height);
  command += " --rotate " + std::to_string(picture.rotate);
  if (picture.steps != engine::step_limit) command += " --steps " + std::to_string(picture.steps);
  return command;
}

std::string record_text(const char* program, const Recorded& picture, const std::string& command) {
  const engine::Formula& f = engine::formula(picture.choice);
  std::string text = std::string(program) + " " VORTALIS_VERSION "\n";
  text += std::string("formula: ") + f.letter + " (" + f.name + ")\n";
  text += std::string("scheme: ") + word_of(schemes, int(picture.scheme)) + "\n";
  text += picture.invflag ? "inversion: on\n" : "inversion: off\n";
  text += "window: " + joined(picture.window) + "\n";
  text += "rotation: " + std::to_string(picture.rotate) + "\n";
  if (picture.steps != engine::step_limit) text += "steps: " + std::to_string(picture.steps) + "\n";
  text += "command: " + command;
  return text;
}

Result<Recorded> read_record(const std::string& text) {
  const bool made_here = text.rfind(std::string(renderer_name) + " ", 0) == 0 ||
                         text.rfind(std::string(window_program_name) + " ", 0) == 0;
  if (!made_here)
    return Problem{std::string("holds no record of a picture that ") + window_program_name +
                   " or " + renderer_name + " made"};
  Recorded recorded;
  if (Result<> read = read_recorded_lines(text, recorded); !read)
    return Problem{"holds a damaged record of its picture: " + read.problem().text};
  return recorded;
}
