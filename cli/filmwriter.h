// SPDX-License-Identifier: GPL-3.0-or-later
// A zoom film as MP4 (H.264) or WebM (VP9) through FFmpeg's libraries, as
// FFmpeg's own encode and mux examples make one: open the muxer on the file,
// add one video stream, send the frames to the encoder, write its packets,
// drain it at the end and write the trailer.
//
// The frames come as pictures of colour indices with their colour table.
// They become yuv420p (BT.709, limited range, as players assume for video)
// through tables made once per colour table: the luma of every pixel from
// its colour, the chroma of each 2 x 2 block as the mean of its colours'.
//
// The writer is a module of its own (vortalis-render-film.so, cli/filmmodule.h)
// that vortalis-render loads only for such a film, so that the program does
// not load FFmpeg's many libraries for every picture. This header is all
// that the two share: plain types, and the one table the module exports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/result.h"

enum class Video { mp4, webm };

struct FilmSettings {
  Video video;
  int width, height;
  int frames_per_second;
  int crf;
  int threads;          // the encoder's, at most
  std::string comment;  // kept in the file's metadata
  std::string name;     // the file's name as messages show it (cli/quoting.h)
};

// A film being written; destroyed unfinished, it leaves the file to its
// owner to remove.
class FilmWriter {
 public:
  virtual ~FilmWriter() = default;

  // The next frame: `pixels`, the settings' width by height, row after row
  // from the top, in `colors` (6-bit red, green, blue, shown shifted left
  // by 2 as in the PNG and GIF files).
  virtual Result<> frame(const uint8_t* pixels, const uint8_t colors[256][3]) = 0;

  // Drains the encoder, writes the trailer and closes the file.
  virtual Result<> finish() = 0;
};

// Starts the film in the empty file open at `fd`, read and written there
// alone; the problem, one line, when it cannot be started.
Result<std::unique_ptr<FilmWriter>> start_film(int fd, const FilmSettings& settings);

// What the module exports, under the name film_module_symbol: the version
// of vortalis-render it was built with, which must be the program's, and
// its start_film.
struct FilmModule {
  const char* version;
  Result<std::unique_ptr<FilmWriter>> (*start)(int fd, const FilmSettings& settings);
};

inline constexpr char film_module_symbol[] = "vortalis_film_module";
