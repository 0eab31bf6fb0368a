// SPDX-License-Identifier: GPL-3.0-or-later
// The four-note tune that ends every picture and every save.
#pragma once

// 220, 277, 329 and 440 Hz for 100 ms each, then silence: 400 ms that no
// key shortens.
void play_tune();
