// SPDX-License-Identifier: GPL-3.0-or-later
// The record (record/record.h) of what vortalis-render makes: a still, a
// frame of a film, or a film.
#pragma once

#include <string>

#include "cli/options.h"
#include "record/record.h"

// The still picture of `options`, as its record tells it.
Recorded recorded_of(const Options& options);

// The options that make the same picture again, as a command line.
std::string remake_command(const Options& options);

// The record of the picture of `options`.
std::string describe_picture(const Options& options);
