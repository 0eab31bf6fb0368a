// SPDX-License-Identifier: GPL-3.0-or-later
#include "flow/desktop/door.h"

#include <string_view>

#include "record/png/picturefile.h"

namespace {

constexpr std::string_view from_option = "--from";
constexpr std::string_view from_with_value = "--from=";

}  // namespace

DoorOptions take_door_options(int argc, char** argv) {
  DoorOptions out;
  for (int i = 0; i < argc && out.error.empty(); ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && argument == from_option) {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
        out.error = from_needs_file;
      else
        out.from = argv[++i];
    } else if (i > 0 && argument.substr(0, from_with_value.size()) == from_with_value) {
      out.from = argument.substr(from_with_value.size());
      if (out.from.empty()) out.error = from_needs_file;
    } else {
      out.rest.push_back(argv[i]);
    }
  }
  out.rest.push_back(nullptr);
  return out;
}

Result<Doorway> desktop_doorway(const DoorOptions& options) {
  Doorway doorway;
  if (!options.from.empty()) {
    const Result<Recorded> recorded = read_recorded(options.from);
    if (!recorded) return recorded.problem();
    doorway.start = *recorded;
  }
  doorway.keep = [](const PictureToKeep& kept) {
    return keep_picture(window_program_name, kept);
  };
  return doorway;
}
