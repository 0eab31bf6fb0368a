// SPDX-License-Identifier: GPL-3.0-or-later
// The intro: its own picture, the title lines, cycling until a key.
#pragma once

void intro();
