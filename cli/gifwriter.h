// GIF files of a picture: the still one, byte for byte as the program's save
// writes it, and the colour cycling as a looping animation.
#pragma once

#include <cstdint>
#include <string>

#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/progress.h"

inline constexpr int cycle_step_cs = 10;  // 100 ms a frame, in GIF's hundredths

// A GIF87a file: header, the 256 colours of `colours` (6-bit values shifted
// left by 2), the image descriptor, the LZW data of the program's own coder,
// the trailer. False only when the coder's memory cannot be had.
bool writegif(OUTPUTFILE& file, const IMAGE& image, const uint8_t colours[256][3], PROGRESS& progress,
              std::string& problem);

// A GIF89a animation of `frames` frames, 100 ms each, looping for ever: the
// picture with the colours of rotation offset `rotate`, then `rotate` + 1
// and so on, as the cycling steps through them. Every frame carries its own
// colour table; the image data are coded once and repeated. `comment` goes
// into a comment extension.
bool writecyclinggif(OUTPUTFILE& file, const IMAGE& image, int rotate, int frames,
                     const std::string& comment, PROGRESS& progress, std::string& problem);
