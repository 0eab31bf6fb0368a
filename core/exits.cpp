// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/exits.h"

#include "core/state.h"
#include "platform/pc.h"

namespace {

// Both ways out reset the console and then end the program through pc::exit; they differ only in
// whether the closing text is printed between those steps.
constexpr int bel = 7;
constexpr int double_quote = 34;

// Has to run before the farewell, because clrscr would wipe text already printed.
void reset_console() {
  pc::textcolor(7);
  pc::textbackground(0);
  pc::setcursortype(pc::cursor_normal);
  pc::clrscr();
}

}  // namespace

void beep() { pc::printf("%c%c", bel, bel); }

void altgetpixelmessage() {
  pc::printf("\n\nThank you for using this program.");
  // Only the value 1 selects this text; any other value gets the hint about the switch.
  if (state.altgetpixel == 1) {
    pc::printf("\nAlternate pixel-reading function was selected; hope it worked. If not,");
    pc::printf("\n   fire up your favorite screen-grabber :-)\n\n\n");
  } else {
    pc::printf("\nCertain video chips may require an alternate pixel-reading function in");
    pc::printf("\n   order to produce accurate GIF files. If you find that your GIF files");
    // Character 34 on both sides prints the switch as "g", quotes included.
    pc::printf("\n   are corrupted, you can try entering a %cg%c switch at the command",
               double_quote, double_quote);
    pc::printf("\n   line,     i.e.     %cvortalis g%c\n\n\n", double_quote, double_quote);
  }
}

void quit_program() {
  reset_console();
  altgetpixelmessage();
  pc::exit(0);
}

void quit_without_farewell() {
  reset_console();
  pc::exit(0);
}
