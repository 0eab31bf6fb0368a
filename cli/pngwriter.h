// SPDX-License-Identifier: GPL-3.0-or-later
// The picture as an 8-bit indexed PNG through libpng, with its palette and a
// text chunk that says how it was made.
#pragma once

#include <cstdint>
#include <string>

#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/progress.h"
#include "cli/result.h"

// Keyword of the tEXt chunk that holds describe_picture's text.
inline constexpr char png_description_keyword[] = "Description";

// IHDR (8-bit, palette), PLTE with the 256 colours of `colours` (6-bit
// values shifted left by 2, as in the GIF's table), tEXt "Software" and
// "Description" (`description`), the rows in IDAT, IEND. Fails when libpng
// gives up (out of memory); a failed write shows when the file is finished.
Result<> write_png(OutputFile& file, ImageRows image, const uint8_t colors[256][3],
                   const std::string& description, Progress& progress);
