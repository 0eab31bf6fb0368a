// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of vortalis-render: what picture, how large, in which
// colours, into which file; or what zoom film, how long, how fast.
//
// Every option is read before anything is rendered, so that a mistake is
// reported at once rather than after minutes of work. The window is limited
// as the parameter dialogue limits it; each value that the limits change is
// reported as a warning, since the picture then differs from the one asked
// for. Its values are decimals of any length, read exactly into four
// doubles (engine/decimal.h): a window that doubles draw is held as those
// doubles, a deeper one with every digit, and each picture is drawn in the
// number type it needs (engine/wide_window.h).
#pragma once

#include <string>
#include <vector>

#include "cli/result.h"
#include "cli/zoom.h"
#include "engine/palette.h"
#include "engine/picture.h"

inline constexpr int largest_side = 16384;  // pixels, either way
inline constexpr int default_width = 640, default_height = 480;
// The cycling's rotation offsets, 0 to 254, and the most frames that its
// animation takes before it repeats: the ring of colours 1 to 255.
inline constexpr int rotations = engine::cycle_ring_size;
inline constexpr int largest_cycle = engine::cycle_ring_size;
inline constexpr int most_threads = 1024;
// Digits past this in a window value tell nothing that four doubles keep.
inline constexpr int most_window_digits = 200;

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
  int invflag = 0;  // 1 with the inversion mapping
  // Limited, canonical, and of doubles where they draw the picture.
  engine::WideWindow window{};
  int width = default_width, height = default_height;
  int rotate = 0;   // colour rotation offset, 0 to 254
  int cycle = 0;    // frames of the cycling animation; 0 for a still picture
  int threads = 0;  // 0 for the default (picture_threads)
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
};

// The zoom of `options` (with zoom set).
engine::WideZoom film_zoom(const Options& options);

enum class Request { render, help, version };

struct CommandLine {
  Request request = Request::render;
  Options options;
  std::vector<std::string> warnings;  // values the limits changed
};

// Reads argv[1] on; the problem is the one line that names a mistake. With
// --from, the picture recorded in that PNG file (read_png_record,
// cli/pngreader.h) gives what the command line leaves out. A zoom's frames
// are not looked at here: depth_problem (cli/zoom.h) does that, which takes
// long for a long film, once its output is known to be possible.
Result<CommandLine> read_command_line(int argc, const char* const* argv);

// The --help text.
std::string usage_text();

// A double as the shortest text that reads back as the same double.
std::string number_text(double value);

// The four values of `window`, space apart, with every digit its picture at
// columns x rows needs: as number_text gives the doubles that draw it where
// they suffice, else as decimal_text (engine/decimal.h) gives its values.
std::string window_text(const engine::WideWindow& window, int columns, int rows);

// The options that make the same picture again, as a command line.
std::string remake_command(const Options& options);

// What a picture carries about itself: the program's version, the formula,
// scheme, inversion, window and rotation, and the command that remakes it;
// one "name: value" line each. --from reads it back.
std::string describe_picture(const Options& options);
