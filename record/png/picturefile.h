// SPDX-License-Identifier: GPL-3.0-or-later
// A picture's PNG file with its record (record/record.h), as either program
// reads it back and as the window program keeps the picture on its screen.
#pragma once

#include <string>

#include "record/record.h"
#include "record/result.h"

// The picture recorded in the PNG file at `path`, at the file's size; the
// problem names the file and what is wrong with it or its record.
Result<Recorded> read_recorded(const std::string& path);

// What either program says of a --from given without its file.
inline constexpr const char* from_needs_file =
    "--from needs a PNG file that vortalis or vortalis-render made";

// Names that keep_picture gives: "vortalis-001.png" to "vortalis-999.png".
inline constexpr int most_kept_pictures = 999;

// Writes `kept` as a PNG file with its record, made by `program`
// (record/record.h), under the first of the names above that is free in
// the current directory; never over a file. Returns the name, or the
// problem (a file that could not be written whole is removed).
Result<std::string> keep_picture(const char* program, const PictureToKeep& kept);
