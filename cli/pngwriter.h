// SPDX-License-Identifier: GPL-3.0-or-later
// A still as an 8-bit indexed PNG file, with its palette and its record,
// written while its rows are drawn.
#pragma once

#include <cstdint>
#include <string>

#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/progress.h"
#include "record/png/pngcoder.h"
#include "record/result.h"

// The picture of `image` in `colors` (the 256 entries' 6-bit values) with
// `description` (describe_picture's record) into `file`, each row as soon
// as it is drawn (record/png/pngcoder.h). Fails when libpng gives up (out
// of memory); a failed write shows when the file is finished.
Result<> write_png(OutputFile& file, ImageRows image, const uint8_t colors[256][3],
                   const std::string& description, Progress& progress);
