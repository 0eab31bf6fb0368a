// SPDX-License-Identifier: GPL-3.0-or-later
// A zoom film: its frames computed on every core, ahead of the coding and in
// order, and coded into an MP4, WebM or GIF film or one still a frame.
//
// One thread computes the frames one after another, each in the number type
// that its window needs (frame_window, cli/zoom.h) and with all of the
// renderer's worker threads, into a few pictures that engine/ring.h hands
// round; the calling thread codes them in order as they come and frees
// their places. So the coding of one frame overlaps the computing of the
// next ones and memory is that of the ring whatever the film's length.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/filmwriter.h"
#include "cli/image.h"
#include "cli/options.h"
#include "cli/outputfile.h"
#include "cli/progress.h"
#include "record/result.h"

inline constexpr int frames_in_flight = 3;  // one coded, one waiting, one computed

// Where the frames of a film go, one after another from frame 0, on the
// calling thread: `image` shows frame `frame` in the colours of rotation
// `rotation`. A problem stops the film.
struct FrameSink {
  Result<> (*frame)(void* context, int frame, const Image& image, int rotation);
  void* context;
};

// Computes the frames of the zoom of `options` (those of its part, when it
// is one: cli/parts.h) and hands them to `sink`, each with its number in
// the film; the progress bar counts the frames coded. The problem when the memory for
// the frames or a thread cannot be had, or the sink's.
Result<> make_frames(const Options& options, FrameSink sink, Progress& progress);

// Where a film goes, made before any frame is computed: its file, or the
// set of its stills.
struct FilmOutput {
  std::unique_ptr<OutputFile> file;
  std::unique_ptr<OutputStills> stills;

  // As the file's or the stills' own.
  const std::vector<std::string>& notes() const { return file ? file->notes() : stills->notes(); }
  std::string abandon() { return file ? file->abandon() : stills->abandon(); }
};

// The output of the film of `options` (of its part: the part's file or its
// stills), with the output-file rules; the problem when it may not or
// cannot be made.
Result<FilmOutput> open_film(const Options& options);

// The whole film of `options`, or its part, into `output`; the problem when
// it could not be made (and then nothing is left behind).
Result<> make_film(const Options& options, FilmOutput& output, Progress& progress);

// How the film module codes the MP4 or WebM film of `options`.
FilmSettings film_settings(const Options& options);
