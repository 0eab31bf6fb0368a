// SPDX-License-Identifier: GPL-3.0-or-later
// The ways out of the program and the beep of a refused key: what every
// menu and screen may do, whoever called it.
#pragma once

// Two BEL characters through the standard output: a refused key.
void beep();

// The closing text printed on the way out.
void altgetpixelmessage();

// Colour 7 on 0, normal cursor, cleared screen, farewell message, exit 0.
[[noreturn]] void quit_program();
// The same without the farewell message: ESC in a field of the parameter
// screen.
[[noreturn]] void quit_without_farewell();
