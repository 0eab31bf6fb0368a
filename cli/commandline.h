// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of vortalis-render, read into its options.
//
// Every option is read before anything is rendered, so that a mistake is
// reported at once rather than after minutes of work. The window is limited
// as the parameter dialogue limits it; each value that the limits change is
// reported as a warning, since the picture then differs from the one asked
// for.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "record/result.h"

enum class Request { render, join, help, version };

struct CommandLine {
  Request request = Request::render;
  Options options;
  std::vector<std::string> warnings;  // values the limits changed
  // Request::join: the parts to join (files, or directories of them) into
  // options.output, with options.force and options.quiet.
  std::vector<std::string> parts;
};

// Reads argv[1] on; the problem is the one line that names a mistake. With
// --from, the picture recorded in that PNG file (read_recorded,
// record/png/picturefile.h) gives what the command line leaves out. With
// --join, only the output and its --force and --quiet are read.
Result<CommandLine> read_command_line(int argc, const char* const* argv);
