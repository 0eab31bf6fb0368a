// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/desktop/door.h"

#include <optional>
#include <string_view>

#include "flow/program.h"
#include "record/png/picturefile.h"
#include "record/quoting.h"

namespace {

constexpr std::string_view from_option = "--from";
constexpr std::string_view from_with_value = "--from=";
constexpr std::string_view steps_option = "--steps";
constexpr std::string_view steps_with_value = "--steps=";
static_assert(engine::least_step_limit == 16 && engine::most_step_limit == 65536,
              "as steps_needed and the help say");
constexpr std::string_view steps_needed = "--steps needs a number, 16 to 65536";

// The step limit of `value` into `out`, or the mistake into its error.
void take_steps(std::string_view value, DoorOptions& out) {
  if (const std::optional<int> limit = step_limit_of(value))
    out.steps = *limit;
  else
    out.error = std::string(steps_needed) + ", not " + quoted(value);
}

}  // namespace

DoorOptions take_door_options(int argc, char** argv) {
  DoorOptions out;
  // The first mistake ends the loop, so its message is the one reported and later arguments are
  // not looked at.
  for (int i = 0; i < argc && out.error.empty(); ++i) {
    const std::string_view argument = argv[i];
    // The i > 0 tests let argv[0] through to rest whatever it says.
    if (i > 0 && argument == from_option) {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
        out.error = from_needs_file;
      else
        out.from = argv[++i];
    } else if (i > 0 && argument.substr(0, from_with_value.size()) == from_with_value) {
      out.from = argument.substr(from_with_value.size());
      if (out.from.empty()) out.error = from_needs_file;
    } else if (i > 0 && argument == steps_option) {
      // Only a missing value is caught here; an empty one goes on to take_steps, where
      // step_limit_of refuses it and the message quotes it.
      if (i + 1 >= argc)
        out.error = steps_needed;
      else
        take_steps(argv[++i], out);
    } else if (i > 0 && argument.substr(0, steps_with_value.size()) == steps_with_value) {
      take_steps(argument.substr(steps_with_value.size()), out);
    } else {
      // The pointer is kept, not a copy of the text, so argv must outlive rest.
      out.rest.push_back(argv[i]);
    }
  }
  // The closing nullptr is there after a mistake too. It counts in rest.size(), so the argument
  // count is one less: `prog --steps 500 g` leaves prog, g and nullptr, a count of 2.
  out.rest.push_back(nullptr);
  return out;
}

Result<Doorway> desktop_doorway(const DoorOptions& options) {
  Doorway doorway;
  doorway.steps = options.steps;
  // Without a file, start stays empty and the program goes through its menus.
  if (!options.from.empty()) {
    const Result<Recorded> recorded = read_recorded(options.from);
    // A file that cannot be used ends here with its problem, before the program starts.
    if (!recorded) return recorded.problem();
    doorway.start = *recorded;
  }
  // The lambda captures nothing, so the doorway may outlive the options it was made from.
  doorway.keep = [](const PictureToKeep& kept) {
    return keep_picture(window_program_name, kept);
  };
  return doorway;
}
