// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a film's parts (cli/parts.h): found, read through to their
// ends (an MP4 or WebM part by the film module, a GIF part by
// cli/gifparts.h), checked one by one and as a set, and joined.
//
// Each file is opened once, and every later read goes through that
// descriptor, so the part that was checked is the part that is joined.
#pragma once

#include <string>
#include <vector>

#include "cli/descriptor.h"
#include "cli/gifparts.h"
#include "cli/options.h"
#include "cli/outputfile.h"
#include "cli/parts.h"
#include "record/result.h"

// The files that --join's arguments name: each file given, and in each
// directory given its part files (is_part_name) of `format`'s extension, in
// the order of their names.
Result<std::vector<std::string>> part_files(const std::vector<std::string>& given, Format format);

// The identity of the film of `options` that its parts carry: the film
// module's digest for MP4 and WebM, the film's record for GIF.
Result<std::string> film_identity(const Options& options);

// A part file, read through.
struct PartFile {
  GivenPart given;     // its name, and its record or what is wrong with it
  Descriptor fd;
  std::string coding;  // what all parts of a join share beyond the film: its codec's parameters
  GifPart gif;         // a GIF part's blocks
};

// Every part of a film, read through and checked, in order.
class PartSet {
 public:
  // The parts at `files`, of a `format` film: the problem, one line, when
  // they are not every part of one film (of identity `film`, when not "")
  // once and whole and coded alike.
  static Result<PartSet> read(const std::vector<std::string>& files, Format format,
                              const std::string& film = "");

  // The film joined from the parts into `file`, named `name`; the problem
  // when it cannot be written.
  Result<> join(OutputFile& file, const std::string& name) const;

 private:
  Format format_ = Format::mp4;
  std::vector<PartFile> parts_;  // part 0 first
};

// What stands at the name of the part of `options`, whose film has the
// identity `film`: nothing, that part made whole, or another file (why says
// how it differs).
enum class PartState { absent, made, other };
struct PartCheck {
  PartState state;
  std::string why;
};
PartCheck check_part(const Options& options, const std::string& film);
