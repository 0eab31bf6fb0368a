// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome of the last save, in saveflag: set by the search for a free
// name (save.h) and by the encoder (encoder.h), and told by the save command.
#pragma once

#include <cstdint>

inline constexpr int16_t save_undecided = 0;
inline constexpr int16_t save_written = 1;        // a free name was found, the file written
inline constexpr int16_t save_names_taken = 2;    // all nine names exist
inline constexpr int16_t save_cannot_create = 3;  // creating the file failed
inline constexpr int16_t save_no_memory = 4;      // the coder's memory could not be had
inline constexpr int16_t save_write_failed = 5;

inline int16_t saveflag = save_undecided;
