// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files of a picture: the still one, byte for byte as the program's save
// writes it, the colour cycling as a looping animation, and a zoom film.
#pragma once

#include <cstdint>
#include <string>

#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/progress.h"
#include "record/result.h"

inline constexpr int cycle_step_cs = 10;  // 100 ms a frame, in GIF's hundredths

// A GIF87a file: header, the 256 colours of `colours` (6-bit values shifted
// left by 2), the image descriptor, the LZW data of the program's own coder,
// the trailer. Fails only when the coder's memory cannot be had.
Result<> write_gif(OutputFile& file, ImageRows image, const uint8_t colors[256][3],
                   Progress& progress);

// A GIF89a animation of `frames` frames, 100 ms each, looping for ever: the
// picture with the colours of rotation offset `rotate`, then `rotate` + 1
// and so on, as the cycling steps through them. Every frame carries its own
// colour table; the image data are coded once and repeated. `comment` goes
// into a comment extension.
Result<> write_cycling_gif(OutputFile& file, ImageRows image, int rotate, int frames,
                           const std::string& comment, Progress& progress);

// A zoom film as a GIF89a animation, looping for ever, a frame at a time:
// the header with `colours` as the global colour table and `comment` in a
// comment extension; then each frame, shown for `delay_cs` hundredths of a
// second, with its own colour table when `colours` is not null; then the
// trailer. A frame fails only when the coder's memory cannot be had.
void gif_film_begin(OutputFile& file, int width, int height, const uint8_t colors[256][3],
                    const std::string& comment);
Result<> gif_film_frame(OutputFile& file, const Image& image, int delay_cs,
                        const uint8_t (*colors)[3]);
void gif_film_end(OutputFile& file);

// A comment extension of `text`, after the film's beginning.
void gif_comment(OutputFile& file, const std::string& text);
