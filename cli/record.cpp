// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/record.h"

#include "cli/optiontable.h"

// The values go by position, so their order must stay that of Recorded.
Recorded recorded_of(const Options& options) {
  return {options.choice,
          options.scheme,
          options.invflag,
          recorded_window(options.window, options.width, options.height),
          options.rotate,
          options.steps,
          options.width,
          options.height};
}

// Starts from the still's command and adds only what applies: a cycle above 0, and for a zoom its
// target, frames, rate and easing.
std::string remake_command(const Options& options) {
  std::string command = still_command(recorded_of(options));
  if (options.cycle > 0) command += " --cycle " + std::to_string(options.cycle);
  if (options.zoom) {
    command += " --zoom-to " + window_text(options.zoom_to, options.width, options.height);
    command += " --frames " + std::to_string(options.frame_count) + " --fps " +
               std::to_string(options.frames_per_second) + " --ease " +
               word_of(eases, int(options.ease));
    // A negative crf means none was chosen, so the command does not name one.
    if (options.crf >= 0) command += " --crf " + std::to_string(options.crf);
  }
  return command;
}

// The record carries the remake command beside the picture's own values, both drawn from the same
// options.
std::string describe_picture(const Options& options) {
  return record_text(renderer_name, recorded_of(options), remake_command(options));
}
