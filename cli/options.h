// SPDX-License-Identifier: GPL-3.0-or-later
// What vortalis-render is asked to make: what picture, how large, in which
// colours, into which file; or what zoom film, how long, how fast; and the
// limits of each.
//
// The window's values are decimals of any length, read into binary values
// of any precision (engine/wide_window.h): a window that doubles draw is
// held as those doubles, a deeper one as read_window reads it, and each
// picture is drawn in the number type it needs.
#pragma once

#include <string>

#include "engine/palette.h"
#include "engine/picture.h"
#include "engine/zoom.h"
#include "record/record.h"

inline constexpr int default_width = 640, default_height = 480;
// The most frames that the cycling's animation takes before it repeats:
// the ring of colours 1 to 255.
inline constexpr int largest_cycle = engine::cycle_ring_size;
inline constexpr int most_threads = 1024;

// Films. A zoom's pictures are at most 4K UHD, either way round.
inline constexpr int film_longer_side = 3840, film_shorter_side = 2160;
inline constexpr int default_frames_per_second = 30;
inline constexpr int most_frames_per_second = 120;
inline constexpr int most_gif_frames_per_second =
    50;  // delays of 2 hundredths; viewers slow shorter ones
inline constexpr int most_frames = 1000000;
inline constexpr int most_cycle_steps = 65535;  // over a zoom: 257 turns of the ring

enum class Format { gif, png, mp4, webm };

struct Options {
  int choice = 0;  // formula number 1 to 24
  engine::Scheme scheme = engine::Scheme::standard;
  bool invflag = false;  // with the inversion mapping
  // Limited, and of doubles where they draw the picture.
  engine::WideWindow window{};
  int width = default_width, height = default_height;
  int rotate = 0;   // colour rotation offset, 0 to 254
  int cycle = 0;    // frames of the cycling animation; 0 for a still picture
  int threads = 0;  // 0 for the default (picture_threads)
  int steps = engine::step_limit;  // the most updates a pixel makes
  bool force = false;
  bool quiet = false;
  std::string output;
  Format format = Format::png;

  // A zoom film, when zoom is set: from the window above to zoom_to (held
  // as the window is), with the colours turned cycle steps over the whole
  // film.
  bool zoom = false;
  engine::WideWindow zoom_to{};
  int frame_count = 0;
  int frames_per_second = default_frames_per_second;
  engine::Ease ease = engine::Ease::none;
  int crf = -1;         // the encoder's quality; -1 for the format's default
  bool stills = false;  // output is a pattern: one picture a frame

  // A film in parts (cli/parts.h), when parts is above 0: part `part` of
  // them alone (--part K/N), or with `keep` every part, into that
  // directory, and then the film joined from them (--parts N --keep DIR).
  int part = 0, parts = 0;
  std::string keep;
};

// The zoom of `options` (with zoom set).
inline engine::WideZoom film_zoom(const Options& options) {
  return engine::WideZoom{options.window, options.zoom_to, options.frame_count, options.ease};
}
