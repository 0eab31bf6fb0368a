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
// not load FFmpeg's many libraries for every picture; so are the reading and
// the joining of such a film's parts (cli/parts.h). This header is all that
// the two share: plain types, and the one table the module exports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/result.h"

enum class Video { mp4, webm };

struct FilmSettings {
  Video video;
  int width, height;
  int frames_per_second;
  int crf;
  int threads;          // the encoder's, at most
  std::string comment;  // kept in the file's metadata
  std::string name;     // the file's name as messages show it (cli/quoting.h)
  std::string part;     // a part's record, kept in its metadata; "" for a whole film
};

// The metadata that keeps a part's record.
inline constexpr char part_metadata_key[] = "description";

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

// The identity of the film of `settings` that its parts carry: the SHA-256
// digest, in hexadecimal, of its comment (the film's record) and of how it
// is coded.
std::string film_identity(const FilmSettings& settings);

// ---- Parts ------------------------------------------------------------------------

// A part of an MP4 or WebM film, as the join reads it.
struct VideoPart {
  std::string record;   // its part record; "" when it has none
  std::string comment;  // the film's record
  std::string coding;   // the codec's parameters, which every part of a join shares
  int frames = 0;       // the frames read whole, from a key frame on
  std::string damage;   // "" when it reads whole to its end, else what is wrong
};

// The part open at `fd`, read through to its end; the problem when it is
// no `video` film at all.
Result<VideoPart> read_video_part(int fd, Video video);

// A part of a join: open at `fd`, named `name`, holding `frames` frames
// from the film's frame `first` on.
struct JoinedPart {
  int fd;
  std::string name;
  int first, frames;
};

// The parts, read and checked, in the film's order, joined into the empty
// file open at `fd`, named `name`, as a `video` film without coding them
// again: their packets copied with timestamps that run on from part to
// part, the film's comment from the first, and an MP4's index at the front.
Result<> join_video(const std::vector<JoinedPart>& parts, int fd, Video video,
                    const std::string& name);

// What the module exports, under the name film_module_symbol: the version
// of vortalis-render it was built with, which must be the program's, and
// its functions.
struct FilmModule {
  const char* version;
  Result<std::unique_ptr<FilmWriter>> (*start)(int fd, const FilmSettings& settings);
  std::string (*identity)(const FilmSettings& settings);
  Result<VideoPart> (*read_part)(int fd, Video video);
  Result<> (*join)(const std::vector<JoinedPart>& parts, int fd, Video video,
                   const std::string& name);
};

inline constexpr char film_module_symbol[] = "vortalis_film_module";
