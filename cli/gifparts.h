// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a GIF film (cli/parts.h), read and joined without FFmpeg.
//
// A GIF part is the GIF film of its frames: the film's beginning (header,
// screen, colours, loop and the film's record in a comment) as the whole
// film has it, then the part's record in a second comment, then its frames,
// each the graphic control and the image that the whole film holds for it,
// then the trailer. Its frames are kept as the film's coder coded them, so
// the join copies them: the first part's beginning, every part's frames in
// turn and the trailer make the whole film's file byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/outputfile.h"
#include "record/result.h"

// A GIF part, as the join reads it.
struct GifPart {
  std::vector<uint8_t> beginning;  // the film's beginning, up to its comment's end
  std::string comment;             // the film's record, in that comment
  std::string record;              // the part's record; "" when it has none
  uint64_t frames_start = 0, frames_end = 0;  // where its frames' blocks are
  int frames = 0;                  // the frames read whole
  std::string damage;              // "" when it reads whole to its trailer, else what is wrong
};

// The part open at `fd`, read through to its end; the problem when it is no
// GIF film at all.
Result<GifPart> read_gif_part(int fd);

// A part to join: open at `fd`, named `name`.
struct GifJoined {
  int fd;
  std::string name;
  const GifPart* part;
};

// The parts, read and checked, in the film's order, joined into `file`; the
// problem when one cannot be read again.
Result<> join_gif(const std::vector<GifJoined>& parts, OutputFile& file);
