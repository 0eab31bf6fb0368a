// SPDX-License-Identifier: GPL-3.0-or-later
// VORTALIS in a web page: the program on the web front-end, built to
// WebAssembly (scripts/web). The page passes its query as the command line,
// so index.html?g selects the BIOS pixel reader. The page's own arguments
// are taken out first:
//
//   threads=N    computes pictures on N threads instead of one for each
//                processor that the browser reports (index.html?threads=1&g);
//   steps=N      lets a pixel make up to N updates, 16 to 65536, instead of
//                256 (index.html?steps=4096); another value is told on the
//                console and left out;
//   formula=LETTER, scheme=standard|level, inversion=on|off and
//   window=XCORNER,XSIDE,YCORNER,YSIDE
//                a picture's place, as its record tells it (record/record.h),
//                the window's values comma apart: once the mode is chosen
//                the program starts there (the formula's default window
//                where no window is given).
//
// The page keeps its place in its address, as the desktop keeps it in a
// PNG file's record: each picture that the screen settles on goes into the
// address, so that reloading or copying it opens the same picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "flow/program.h"
#include "platform/web/frontend.h"
#include "record/numbers.h"
#include "record/quoting.h"
#include "record/record.h"

namespace {

constexpr std::string_view threads_option = "threads=", steps_option = "steps=";
constexpr std::string_view formula_option = "formula=", scheme_option = "scheme=",
                           inversion_option = "inversion=", window_option = "window=";

struct PageArguments {
  std::vector<std::string> program;  // the program's, in order, argv[0] first
  int threads = 0;
  int steps = engine::step_limit;
  std::optional<Recorded> place;
  std::string problem;  // why the address's place cannot be read, or ""
};

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The window's four values, comma apart, within the dialogue's limits.
Result<Recorded> read_window_values(std::string_view text, Recorded place) {
  std::string values(text);
  for (char& c : values)
    if (c == ',') c = ' ';
  size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    while (at < values.size() && values[at] == ' ') ++at;
    const size_t end = std::min(values.find(' ', at), values.size());
    if (at >= end) return Problem{"its window needs four values, XCORNER,XSIDE,YCORNER,YSIDE"};
    const std::string value = values.substr(at, end - at);
    const Result<engine::BigFloat> read = read_window_value(value);
    if (!read) return Problem{read.problem().text + " for " + limits[k].name};
    // A side below the doubles' range is still above zero: only its
    // nearest double is 0.
    const double leading = read->to_double();
    const bool above_zero = *read > engine::BigFloat(0.0);
    if (engine::limited(limits[k].limit, leading) != leading || (limits[k].side && !above_zero))
      return Problem{std::string("its ") + limits[k].name + " is outside the dialogue's limits"};
    place.window[size_t(k)] = value;
    at = end;
  }
  return place;
}

// The place that the address's arguments give; the problem when they
// give one that cannot be read.
Result<std::optional<Recorded>> read_place(const std::vector<std::string_view>& given) {
  Recorded place;
  std::optional<std::string_view> window;
  bool any = false;
  for (std::string_view argument : given) {
    any = true;
    if (starts_with(argument, formula_option)) {
      const std::string_view letter = argument.substr(formula_option.size());
      for (const engine::Formula& f : engine::catalogue)
        if (letter.size() == 1 && letter[0] == f.letter) place.choice = f.choice;
      if (place.choice == 0) return Problem{"its formula is a letter, a to x"};
    } else if (starts_with(argument, scheme_option)) {
      const std::string_view word = argument.substr(scheme_option.size());
      bool known = false;
      for (const Name& name : schemes)
        if (word == name.word) {
          place.scheme = engine::Scheme(name.value);
          known = true;
        }
      if (!known) return Problem{"its scheme is standard or level"};
    } else if (starts_with(argument, inversion_option)) {
      const std::string_view value = argument.substr(inversion_option.size());
      if (value != "on" && value != "off") return Problem{"its inversion is on or off"};
      place.invflag = value == "on";
    } else {
      window = argument.substr(window_option.size());
    }
  }
  if (!any) return std::optional<Recorded>{};
  if (place.choice == 0) return Problem{"it gives no formula (formula=LETTER)"};
  if (!window) {
    const engine::Window home = engine::default_window(engine::default_group(place.choice));
    place.window = recorded_window(engine::wide_window(home), 1, 1);
    return std::optional<Recorded>{place};
  }
  const Result<Recorded> placed = read_window_values(*window, place);
  if (!placed) return placed.problem();
  return std::optional<Recorded>{*placed};
}

// The step limit of `steps=N`; another value is told and left out.
void take_steps(std::string_view argument, PageArguments& out) {
  const std::optional<int> steps = step_limit_of(argument.substr(steps_option.size()));
  if (steps)
    out.steps = *steps;
  else
    std::fprintf(stderr, "vortalis: %s is no step limit (steps=16 to steps=65536)\n",
                 quoted(argument).c_str());
}

PageArguments take_page_arguments(int argc, char** argv) {
  PageArguments out;
  std::vector<std::string_view> place;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && starts_with(argument, threads_option))
      out.threads = std::atoi(argv[i] + threads_option.size());
    else if (i > 0 && starts_with(argument, steps_option))
      take_steps(argument, out);
    else if (i > 0 && (starts_with(argument, formula_option) ||
                       starts_with(argument, scheme_option) ||
                       starts_with(argument, inversion_option) ||
                       starts_with(argument, window_option)))
      place.push_back(argument);
    else
      out.program.emplace_back(argument);
  }
  const Result<std::optional<Recorded>> read = read_place(place);
  if (read)
    out.place = *read;
  else
    out.problem = "The address's picture cannot be drawn: " + read.problem().text + ".";
  return out;
}

// The address of `place`: the program's own arguments as they were given,
// the threads asked for, and the place.
std::string address_of(const PageArguments& page, const Recorded& place) {
  std::string query;
  for (size_t k = 1; k < page.program.size(); ++k) query += page.program[k] + "&";
  if (page.threads > 0) query += std::string(threads_option) + std::to_string(page.threads) + "&";
  if (place.steps != engine::step_limit)
    query += std::string(steps_option) + std::to_string(place.steps) + "&";
  std::string window;
  for (const std::string& value : place.window) window += (window.empty() ? "" : ",") + value;
  query += std::string(formula_option) + engine::formula(place.choice).letter;
  query += "&" + std::string(scheme_option) + word_of(schemes, int(place.scheme));
  query += "&" + std::string(inversion_option) + (place.invflag ? "on" : "off");
  query += "&" + std::string(window_option) + window;
  return query;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments outlive main, which returns at once where the program
  // has a thread of its own.
  static PageArguments page = take_page_arguments(argc, argv);
  static std::vector<char*> arguments;
  for (std::string& argument : page.program) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  static Doorway doorway;
  doorway.render_threads = page.threads;
  doorway.steps = page.steps;
  doorway.start = page.place;
  doorway.placed = [](const Recorded& place) { pc::web::show_address(address_of(page, place)); };
  if (!page.problem.empty()) pc::web::show_caption(page.problem);
  pc::web::start([] { return run_program(int(arguments.size()) - 1, arguments.data(), doorway); });
  return 0;
}
