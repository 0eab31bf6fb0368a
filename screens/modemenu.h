// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics mode menu.
#pragma once

// Leaves the chosen mode in state.mode, or quits.
void selectmode();
