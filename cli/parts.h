// SPDX-License-Identifier: GPL-3.0-or-later
// A zoom film in parts, cut as render farms cut films: part K of N holds one
// of N consecutive ranges of the film's frames, each frame exactly the
// film's own. A part is a pure function of the film, K and N: it is named
// after the film and says in itself which film it belongs to and which
// frames it holds, so that a scheduler may make it anywhere, twice or late,
// and the join can check that its parts make the whole film, once each,
// before it writes anything.
//
// What a part says of itself is its record, a few "name: value" lines like
// a picture's (cli/record.h): the part's number, its frames and the film's
// identity. An MP4 or WebM part keeps it in its metadata, with the film's
// identity as a SHA-256 digest of the film's record and coding (made by the
// film module, which has FFmpeg's digest); a GIF part, made without FFmpeg,
// keeps it in a comment after the film's own, and that comment, the whole
// record of the film, is its identity.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/options.h"
#include "record/result.h"

// Frames first to first + count - 1 of a film.
struct FrameRange {
  int first = 0, count = 0;
  int last() const { return first + count - 1; }
};

// The frames of part `part` (0 to parts - 1) of a film of `frames` frames,
// 1 to `frames` parts: consecutive ranges that differ by at most a frame.
FrameRange part_frames(int part, int parts, int frames);

// The frames that `options` makes: its part's, or the whole film's.
FrameRange frames_made(const Options& options);

// The file of part `part` of `parts` of the film `film`: ".part-K-of-N"
// before its extension, K with as many digits as N - 1, in `directory`
// ("" for the film's own directory, or ending in '/').
std::string part_name(const std::string& film, int part, int parts,
                      const std::string& directory = "");

// Whether `name`, without its directory, is a part file's name: NAME.part-K-of-N.EXTENSION.
bool is_part_name(const std::string& name);

// The part file of `options`: in `keep` with --parts, beside the film with --part.
std::string part_path(const Options& options);

// What a part says of itself.
struct PartRecord {
  int part = 0, parts = 0;
  int frames = 0;  // the film's
  FrameRange range;
  std::string film;  // the film's identity; a GIF part's is the film's comment
};

// The record of part `part` of `parts` of a film of `frames` frames whose
// identity is `film`.
PartRecord part_record(int part, int parts, int frames, const std::string& film);

// The record as the part keeps it: "vortalis-render part", then the part,
// frames and, when it has one, film lines.
std::string part_record_text(const PartRecord& record);

// A record read back, checked whole: its lines, and the frames that its
// part of its parts holds. The problem says what is wrong with it.
Result<PartRecord> read_part_record(const std::string& text);

// Whether `text` is meant as a part's record, however damaged.
bool is_part_record(const std::string& text);

// A file given to the join, and what it says of itself; the problem when it
// is no part, or a damaged one.
struct GivenPart {
  std::string name;
  Result<PartRecord> record;
};

// The parts in their order, part 0 first, when they are every part of one
// film once: the same identity and the same count of parts; `film`, when not
// "", the identity they must have. Otherwise the one line that names the
// first part at fault (no part, damaged, of another film, doubled) or the
// parts missing, and the frames that the film lacks by it.
Result<std::vector<size_t>> order_parts(const std::vector<GivenPart>& given,
                                        const std::string& film = "");

// "frames 24 to 35", or "frame 7" for one.
std::string frames_text(const FrameRange& range);
