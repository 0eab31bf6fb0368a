// SPDX-License-Identifier: GPL-3.0-or-later
// The window's command-line options: which scaling and request they give,
// what they leave for the program, and what they refuse; and the program
// itself, which refuses a mistyped option before it looks for a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdl/arguments.h"

namespace {

using pc::output::Scaling;
using Request = pc::sdl::WindowArguments::Request;

// Two ways of testing share this code. The table calls the option parser directly with argument
// lists built in memory and compares the scaling, the request and the leftover arguments. The
// later tests start the real program through a shell with run_vortalis, which returns its exit
// status and one of its output streams. Those tests tell by the status how far the program got: 2
// for a refused argument, 1 for a start that found no display, 0 for help.
TEST(WindowArguments, Table) {
  struct Case {
    std::vector<std::string> arguments;  // after the program's name
    Scaling scaling;
    Request request;
    std::vector<std::string> program;  // what the program gets after its name
    // When true, the other expected columns are only fillers: the loop checks the message and goes
    // on to the next row.
    bool error;
  };
  const Request run = Request::run, help = Request::help, version = Request::version;
  // Three rows fix less obvious rules: a repeated --scaling takes the last value, `--scaling
  // --help` is refused rather than taken as a request for help, and a mistyped option is refused
  // even after --help.
  const Case cases[] = {
      // clang-format off
      {{},                                       Scaling::sharp,  run,     {},           false},
      {{"--scaling=whole"},                      Scaling::whole,  run,     {},           false},
      {{"--scaling", "smooth", "g"},             Scaling::smooth, run,     {"g"},        false},
      {{"--scaling=whole", "-g"},                Scaling::whole,  run,     {"-g"},       false},
      {{"x", "--scaling=sharp", "y"},            Scaling::sharp,  run,     {"x", "y"},   false},
      {{"--scaling=smooth", "--scaling=whole"},  Scaling::whole,  run,     {},           false},
      // The program's own switch and what it ignores pass untouched.
      {{"g"},                                    Scaling::sharp,  run,     {"g"},        false},
      {{"G"},                                    Scaling::sharp,  run,     {"G"},        false},
      {{"/G"},                                   Scaling::sharp,  run,     {"/G"},       false},
      {{"gif"},                                  Scaling::sharp,  run,     {"gif"},      false},
      {{"-x", "g"},                              Scaling::sharp,  run,     {"-x", "g"},  false},
      {{"--"},                                   Scaling::sharp,  run,     {"--"},       false},
      {{"-"},                                    Scaling::sharp,  run,     {"-"},        false},
      // Requests, anywhere.
      {{"--help"},                               Scaling::sharp,  help,    {},           false},
      {{"-h"},                                   Scaling::sharp,  help,    {},           false},
      {{"g", "--help"},                          Scaling::sharp,  help,    {"g"},        false},
      {{"--version"},                            Scaling::sharp,  version, {},           false},
      // Refused.
      {{"--scaling=blurry"},                     Scaling::sharp,  run,     {},           true},
      {{"--scaling="},                           Scaling::sharp,  run,     {},           true},
      {{"--scaling"},                            Scaling::sharp,  run,     {},           true},
      {{"--scaling", "--help"},                  Scaling::sharp,  run,     {},           true},
      {{"--scalingwhole"},                       Scaling::sharp,  run,     {},           true},
      {{"--scalling=whole"},                     Scaling::sharp,  run,     {},           true},
      {{"g", "--sacling"},                       Scaling::sharp,  run,     {},           true},
      {{"--help", "--versoin"},                  Scaling::sharp,  run,     {},           true},
      // clang-format on
  };
  for (const Case& c : cases) {
    // Filled completely before any pointer is taken. Adding a string later could move the others
    // and leave argv with dangling pointers.
    std::vector<std::string> strings = {"vortalis"};
    strings.insert(strings.end(), c.arguments.begin(), c.arguments.end());
    // No null ends this array, so the parser has only the count to go by: a row with the one
    // argument "g" passes 2.
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    const pc::sdl::WindowArguments got =
        pc::sdl::take_window_arguments(int(argv.size()), argv.data());
    std::string what;
    for (const std::string& a : c.arguments) what += a + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(!got.error.empty(), c.error) << got.error;
    // A refusal has to fit on one line, and nothing else in the result is looked at.
    if (c.error) {
      EXPECT_EQ(got.error.find('\n'), std::string::npos) << "more than one line: " << got.error;
      continue;
    }
    EXPECT_EQ(got.scaling, c.scaling);
    EXPECT_EQ(got.request, c.request);
    // The two extra entries are the program's name in front and the null at the end: `x
    // --scaling=sharp y` leaves x and y, so 4 entries. A wrong size ends the test here, because
    // the loop below indexes by the expected length.
    ASSERT_EQ(got.program.size(), c.program.size() + 2);
    EXPECT_STREQ(got.program.front(), "vortalis");
    // The expected side is a std::string, so this compares the characters and not the addresses.
    for (size_t i = 0; i < c.program.size(); ++i) EXPECT_EQ(got.program[i + 1], c.program[i]);
    EXPECT_EQ(got.program.back(), nullptr);
  }
}

// ---- The program ----------------------------------------------------------

struct Outcome {
  // The exit status, or -1 if the shell could not be started or did not exit normally.
  int status;
  std::string text;  // what it wrote on the stream asked for
};

enum class Stream { standard_output, standard_error };

// vortalis with `arguments` (simple words) where no display can be found,
// so that arguments the window takes run into that and end with status 1.
Outcome run_vortalis(const std::string& arguments, Stream stream) {
  // The order of the redirections matters: `2>&1 >/dev/null` first points standard error at the
  // pipe and then discards standard output, while the reverse order would discard both. The
  // arguments stand unquoted so that the shell splits "g --scaling=blurry" into two; a character
  // special to the shell would be interpreted.
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=none '" + std::string(VORTALIS) + "' " +
      arguments + " </dev/null " +
      (stream == Stream::standard_output ? "2>/dev/null" : "2>&1 >/dev/null");
  Outcome outcome{-1, ""};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  // Reads until the stream ends, before pclose waits for the command, so that long output cannot
  // block it on a full pipe.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    outcome.text.append(buffer, n);
  const int status = pclose(pipe);
  // WEXITSTATUS has a meaning only when WIFEXITED holds.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(Vortalis, RefusesAMistypedOptionInOneLineWithStatusTwo) {
  for (const char* arguments : {"--scalling=whole", "--sacling", "g --scaling=blurry"}) {
    SCOPED_TRACE(arguments);
    const Outcome err = run_vortalis(arguments, Stream::standard_error);
    EXPECT_EQ(err.status, 2);
    // Must come before the next check: for an empty text, size() - 1 wraps round to npos, which is
    // also what find returns, and the comparison would pass.
    ASSERT_FALSE(err.text.empty());
    // The first line feed must be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(err.text.find('\n'), err.text.size() - 1) << "not one line: " << err.text;
    // Searching backwards from position 0 can match only at the very start.
    EXPECT_EQ(err.text.rfind("vortalis: ", 0), 0u) << err.text;
    EXPECT_EQ(run_vortalis(arguments, Stream::standard_output).text, "");
  }
  EXPECT_EQ(run_vortalis("--scalling=whole", Stream::standard_error).text,
            "vortalis: unknown option '--scalling=whole' (see vortalis --help)\n");
}

// --from's file is read before the window opens: one that cannot be, or
// none given, is refused in one line with status 2; --help goes first.
TEST(Vortalis, RefusesAFromWithoutAPictureBeforeTheWindowOpens) {
  const std::pair<const char*, const char*> cases[] = {
      {"--from", "vortalis: --from needs a PNG file that vortalis or vortalis-render made\n"},
      {"g --from=/nonexistent/place.png",
       "vortalis: cannot read '/nonexistent/place.png': No such file or directory\n"},
      {"--from /dev/null", "vortalis: '/dev/null' is not a regular file, so not a PNG file\n"},
  };
  for (const auto& [arguments, line] : cases) {
    SCOPED_TRACE(arguments);
    const Outcome err = run_vortalis(arguments, Stream::standard_error);
    EXPECT_EQ(err.status, 2);
    EXPECT_EQ(err.text, line);
  }
  // Help wins over a picture that cannot be read, though in the table above it does not win over a
  // mistyped option.
  EXPECT_EQ(run_vortalis("--help --from /nonexistent/place.png", Stream::standard_output).status,
            0);
}

// The program's switch and the arguments it ignores get past the options
// to the window, which finds no display here.
TEST(Vortalis, TakesTheProgramsSwitchAndWhatItIgnores) {
  for (const char* arguments : {"g", "-g", "/G", "gif", "x", "-x", "--scaling=whole g"}) {
    SCOPED_TRACE(arguments);
    const Outcome err = run_vortalis(arguments, Stream::standard_error);
    // Status 1 and not 2 shows that the arguments were accepted and the start failed later.
    EXPECT_EQ(err.status, 1);
    EXPECT_NE(err.text.find("no display found"), std::string::npos) << err.text;
  }
}

TEST(Vortalis, HelpTellsTheOptionsAndTheMouse) {
  const Outcome out = run_vortalis("--help", Stream::standard_output);
  EXPECT_EQ(out.status, 0);
  // Each part may stand anywhere in the text, so the help can be reordered or reworded around
  // them.
  for (const char* part : {"--scaling=MODE", "--scaling MODE", "--from PICTURE.png", "Mouse",
                           "left button", "wheel", "Ctrl+wheel", "Shift+left",
                           "right or back button", "forward button", "Ctrl+left click",
                           "left click on the parameters"})
    EXPECT_NE(out.text.find(part), std::string::npos) << part << " is not in:\n" << out.text;
  EXPECT_EQ(run_vortalis("--help", Stream::standard_error).text, "");
  // Only the first line is fixed; more text may follow it.
  EXPECT_EQ(run_vortalis("--version", Stream::standard_output)
                .text.rfind("vortalis " VORTALIS_VERSION "\n", 0),
            0u);
}

}  // namespace
