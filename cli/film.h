// A zoom film: its frames computed on every core, ahead of the coding and in
// order, and coded into an MP4, WebM or GIF film or one still a frame.
//
// One thread computes the frames one after another, each with all of the
// renderer's worker threads, into a ring of a few pictures (framering.h);
// the calling thread codes them in order as they come and frees their
// slots. So the coding of one frame overlaps the computing of the next ones
// and memory is that of the ring whatever the film's length.
#pragma once

#include <string>

#include "cli/image.h"
#include "cli/options.h"
#include "cli/progress.h"

inline constexpr int frames_in_flight = 3;  // one coded, one waiting, one computed

// Where the frames of a film go, one after another from frame 0, on the
// calling thread: `image` shows frame `frame` in the colours of rotation
// `rotation`. False, with `problem`, stops the film.
struct FrameSink {
  bool (*frame)(void* context, int frame, const Image& image, int rotation, std::string& problem);
  void* context;
};

// Computes the frames of the zoom of `options` and hands them to `sink`;
// the progress bar counts the frames coded. False with `problem` when the
// memory for the frames or a thread cannot be had, or the sink fails.
bool make_frames(const Options& options, FrameSink sink, Progress& progress, std::string& problem);

enum class FilmOutcome { written, refused, failed };

// The whole film of `options` into its output, with the output-file rules:
// refused (with `problem`) when the output may not be made, failed when it
// could not be made (nothing is left behind), or written.
FilmOutcome make_film(const Options& options, Progress& progress, std::string& problem);
