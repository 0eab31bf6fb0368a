// SPDX-License-Identifier: GPL-3.0-or-later
// What the window leaves in the terminal: the last text screen, with the
// blank lines that the program printed around its text.
#include <gtest/gtest.h>

#include <string>

#include "flow/program.h"
#include "platform/headless/session.h"
#include "platform/sdl/terminal.h"

namespace {

using pc::headless::Session;
using pc::sdl::text_screen_utf8;

std::string terminal_after(Session& session, const char* argument) {
  std::string name = "vortalis", first = argument;
  char* argv[] = {name.data(), first.data(), nullptr};
  session.run([&] { return run_program(2, argv); });
  return text_screen_utf8(session.machine());
}

// The farewell begins with two line feeds and ends with three: two blank
// lines above it and three line ends after its last text.
TEST(TextScreenUtf8, FarewellKeepsItsBlankLines) {
  struct Case {
    const char* argument;
    const char* expected;
  };
  const Case cases[] = {
      {"x",
       "\n\nThank you for using this program.\n"
       "Certain video chips may require an alternate pixel-reading function in\n"
       "   order to produce accurate GIF files. If you find that your GIF files\n"
       "   are corrupted, you can try entering a \"g\" switch at the command\n"
       "   line,     i.e.     \"vortalis g\"\n\n\n"},
      {"g",
       "\n\nThank you for using this program.\n"
       "Alternate pixel-reading function was selected; hope it worked. If not,\n"
       "   fire up your favorite screen-grabber :-)\n\n\n"},
  };
  for (const Case& c : cases) {
    Session session;
    session.key(' ');  // past the intro
    session.key(27);   // ESC in the video mode menu
    EXPECT_EQ(terminal_after(session, c.argument), c.expected) << c.argument;
  }
}

TEST(TextScreenUtf8, Table) {
  struct Case {
    const char* what;
    void (*program)();
    const char* expected;
  };
  const Case cases[] = {
      {"cleared screen", [] { pc::clrscr(); }, ""},
      {"text without a line feed", [] { pc::printf("\n\nab"); }, "\n\nab\n"},
      {"trailing blanks and line feeds", [] { pc::printf("a  \n\n"); }, "a\n\n"},
      {"code page 437", [] { pc::printf("\x81\xC9\x9D"); }, "\xC3\xBC\xE2\x95\x94\xC2\xA5\n"},
      {"text below the cursor",
       [] {
         pc::gotoxy(3, 5);
         pc::cprintf("menu");
         pc::gotoxy(1, 2);
       },
       "\n\n\n\n  menu\n"},
      {"a graphics screen", [] { pc::bios_setmode(0x13); }, ""},
  };
  for (const Case& c : cases) {
    Session session;
    session.run([&] {
      c.program();
      return 0;
    });
    EXPECT_EQ(text_screen_utf8(session.machine()), c.expected) << c.what;
  }
}

}  // namespace
