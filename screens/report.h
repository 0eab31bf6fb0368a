// SPDX-License-Identifier: GPL-3.0-or-later
// The formula and window drawn over the finished picture.
#pragma once

// Draws the report and waits for a key, which it reads; or for a click on
// the picture, which ends the wait as well (leaving every key queued):
// then it returns true.
bool showparameters();
