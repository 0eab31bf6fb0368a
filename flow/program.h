// Start-up, the main loop and the ways out.
#pragma once

// The program itself: what `main` runs once a front-end has switched the
// machine on. Ends through pc::exit(0).
int runprogram(int argc, char** argv);

// The closing text printed on the way out.
void altgetpixelmessage();

// Two BEL characters through the standard output: a refused key.
void beep();

// Colour 7 on 0, normal cursor, cleared screen, farewell message, exit 0.
[[noreturn]] void quitprogram();
