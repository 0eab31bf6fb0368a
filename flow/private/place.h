// SPDX-License-Identifier: GPL-3.0-or-later
// The place on the screen as the program's front door hears of it and
// keeps it (flow/program.h).
#pragma once

#include "record/record.h"

// The picture in force (state): its formula, scheme, inversion, window
// exactly and step limit, at the screen's size, as a record tells it.
Recorded place_in_force();
