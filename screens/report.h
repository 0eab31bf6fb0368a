// SPDX-License-Identifier: GPL-3.0-or-later
// The formula and window drawn over the finished picture.
#pragma once

void showparameters();
