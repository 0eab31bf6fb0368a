// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-render as a user runs it: command lines and their outcome, the
// files it makes read back through libpng and giflib, the animation of the
// colour cycling, and what happens to files when a run is refused, fails or
// is interrupted.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/gifwriter.h"
#include "cli/optiontable.h"
#include "cli/outputfile.h"
#include "cli/picture_threads.h"
#include "cli/progress.h"
#include "cli_run.h"
#include "engine/formula.h"
#include "engine/picture.h"
#include "engine/wide_window.h"
#include "record/numbers.h"
#include "scratch.h"

namespace {

// Runs vortalis-render as a child process and checks its exit status, its standard error, the
// files it leaves and their decoded contents against pictures computed in this process. The tests
// of this fixture work in a scratch directory through relative names, so a listing of it shows
// what a run left behind. Simple cases go through run(). Tests that act in the middle of a run
// call start, wait for the output to appear, send signals, and end with finish, which reaps the
// child. Private directories are tested on OutputFile directly, and the progress line by calling
// progress_line alone.
class Render : public ::testing::Test {
 protected:
  // Relative names and scratch.path() mean the same directory here: a file written as "plain" is
  // expected in listing(scratch.path()).
  ScratchDirectory scratch;
};

// ---- The command line -----------------------------------------------------------------

struct Case {
  // Handed to execve word by word with no shell between, so spaces, control characters and empty
  // values would reach the program as they stand.
  std::vector<std::string> arguments;
  // 0 when the file was made, with or without warnings, and 2 when the command line or an input
  // was refused. Failures while writing, which give 1, have tests of their own.
  int status;
  // Looked for anywhere in standard error, so a row may name just the end of a long message. An
  // empty string is stricter: it demands that nothing at all was written, so a successful row that
  // warns must name its warning.
  std::string message;  // a part of standard error; "" for none at all
  // Added to the fixtures' names to make the listing expected after the run. With "" the listing
  // must be exactly the fixtures, which shows that a refused run made nothing.
  std::string file;     // made by the run, or "" for none
};

TEST_F(Render, CommandLinesAndTheirOutcome) {
  // clang-format off
  const Case cases[] = {
    // arguments                                                          status  message                                    file
    {{"--formula", "a", "--size", "32x24", "-o", "a.png"},                    0, "",                                          "a.png"},
    {{"--formula=k", "--size=32x24", "--output=k.gif"},                        0, "",                                          "k.gif"},
    {{"--formula", "x", "--scheme", "level", "--inversion", "--rotate", "254",
      "--threads", "3", "--size", "16384x1", "-q", "-o", "X.PNG"},             0, "warning: the default window, widened as far as the dialogue's limits allow, is not the shape of 16384x1: the picture is stretched 1229 times across", "X.PNG"},
    {{"--formula", "b", "--size", "1x16384", "--cycle", "2", "-o", "b.gif"},   0, "stretched 4369 times down",                 "b.gif"},
    {{"--formula", "a", "--window", "-8", "16", "-6", "12", "--size", "8x8",
      "-o", "edge.png"},                                                       0, "stretched 1.33 times down",                 "edge.png"},
    {{"--formula", "a", "--window", "8.5", "20", "7", "12.01", "--size", "8x8",
      "-o", "limited.png"},                                                    0, "XCORNER 8.5 exceeds 8 in magnitude: using -8", "limited.png"},
    {{},                                                                       2, "no formula given",                          ""},
    {{"-o", "a.png"},                                                          2, "no formula given",                          ""},
    {{"--formula", "a"},                                                       2, "no output file given",                      ""},
    {{"--formula", "y", "-o", "a.png"},                                        2, "unknown formula 'y' (a letter a to x)",     ""},
    {{"--formula", "A", "-o", "a.png"},                                        2, "unknown formula 'A'",                       ""},
    {{"--formula", "ab", "-o", "a.png"},                                       2, "unknown formula 'ab'",                      ""},
    {{"--formula", "-o", "a.png"},                                             2, "unknown formula '-o'",                      ""},
    {{"--formula", "a", "--scheme", "bright", "-o", "a.png"},                  2, "unknown colour scheme 'bright'",            ""},
    {{"--formula", "a", "--window", "1", "2", "3"},                            2, "--window takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got three", ""},
    {{"--formula", "a", "--window", "1", "2", "3", "-o", "a.png"},             2, "--window takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got three", ""},
    {{"--formula", "a", "--window", "-o", "a.png"},                            2, "--window takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got none", ""},
    {{"--formula", "a", "--window", "-1", ".5", "-3", "4", "--size", "8x8",
      "-o", "narrow.png"},                                                     0, "stretched 8.00 times across",               "narrow.png"},
    {{"--formula", "a", "--window", "-1", "-.5", "-3", "4", "-o", "a.png"},    2, "--window XSIDE -0.5: a window's sides are above zero", ""},
    {{"--formula", "a", "--window", "-1", "1", "-3", "0", "-o", "a.png"},      2, "--window YSIDE 0: a window's sides are above zero", ""},
    {{"--formula", "a", "--window", "-1", "-0", "-3", "1", "-o", "a.png"},     2, "--window XSIDE -0: a window's sides are above zero", ""},
    // A side not above zero is refused whatever its size, before the limits.
    {{"--formula", "a", "--window", "-2", "-20", "-1.5", "3", "-o", "a.png"},  2, "--window XSIDE -20: a window's sides are above zero", ""},
    {{"--formula", "a", "--window", "-2", "-1e60", "-1.5", "3", "-o", "a.png"}, 2, "--window XSIDE -1e+60: a window's sides are above zero", ""},
    {{"--formula", "a", "--window", "-2", "3", "-1.5", "-13", "-o", "a.png"},  2, "--window YSIDE -13: a window's sides are above zero", ""},
    // Past four doubles: in BigFloat.
    {{"--formula", "a", "--window", "0.3", "1e-60", "0.2", "1e-60", "--size", "32x24",
      "-o", "deeper.png"},                                                     0, "stretched 1.33 times across",               "deeper.png"},
    {{"--formula", "a", "--window", "0.3", "2e-55", "0.2", "2e-55", "--size", "8x8",
      "-o", "deepest.png"},                                                    0, "",                                          "deepest.png"},
    {{"--formula", "a", "--window", "0.3", "2e-55", "0.2", "2e-55", "--size", "16x16",
      "-o", "deep16.png"},                                                     0, "",                                          "deep16.png"},
    {{"--formula", "a", "--window", "-0." + std::string(1000, '7'), "1e-30", "0.2", "1e-30",
      "--size", "8x8", "-o", "digits.png"},                                    0, "",                                          "digits.png"},
    {{"--formula", "a", "--window", "-0.00" + std::string(1000, '7') + "e2", "1e-30", "0.2",
      "1e-30", "--size", "8x8", "-o", "zeros.png"},                            0, "",                                          "zeros.png"},
    {{"--formula", "a", "--window", "-0." + std::string(1001, '7'), "1e-30", "0.2", "1e-30",
      "-o", "a.png"},                                                          2, "777...' has 1001 significant digits, more than the 1000 that a window value may have, for XCORNER in --window", ""},
    {{"--formula", "a", "--window", "1", "2", "3", "4" + std::string(1000, '0'),
      "-o", "a.png"},                                                          2, "has 1001 significant digits",               ""},
    {{"--formula", "a", "--window", "1", "2", "x", "4", "-o", "a.png"},        2, "malformed number 'x' for YCORNER",          ""},
    {{"--formula", "a", "--window", "nan", "2", "3", "4", "-o", "a.png"},      2, "malformed number 'nan' for XCORNER",        ""},
    {{"--formula", "a", "--window", "1", "inf", "3", "4", "-o", "a.png"},      2, "malformed number 'inf' for XSIDE",          ""},
    {{"--formula", "a", "--window", "1", "2", "3", "1e999", "-o", "a.png"},    2, "number '1e999' is too large or too near 0 to read for YSIDE", ""},
    {{"--formula", "a", "--window", "1", "NaN", "3", "4", "-o", "a.png"},      2, "malformed number 'NaN' for XSIDE",          ""},
    {{"--formula", "a", "--window", "1", "2", "Infinity", "4", "-o", "a.png"}, 2, "malformed number 'Infinity' for YCORNER",   ""},
    {{"--formula", "a", "--window", "1", "2", "3", "4e", "-o", "a.png"},       2, "malformed number '4e' for YSIDE",           ""},
    {{"--formula", "a", "--window", "1", "2", "3", ".", "-o", "a.png"},        2, "malformed number '.' for YSIDE",            ""},
    {{"--formula", "a", "--window", "0x1p3", "2", "3", "4", "-o", "a.png"},    2, "malformed number '0x1p3'",                  ""},
    {{"--formula", "a", "--window", "-inf", "2", "3", "4", "-o", "a.png"},     2, "malformed number '-inf' for XCORNER in --window", ""},
    {{"--formula", "a", "--window", "1e-100001", "2", "3", "4", "-o", "a.png"}, 2, "number '1e-100001' is too large or too near 0 to read for XCORNER in --window", ""},
    {{"--formula", "a", "--window", "3.2.1", "2", "3", "4", "-o", "a.png"},    2, "malformed number '3.2.1'",                  ""},
    {{"--formula", "a", "--size", "0x480", "-o", "a.png"},                     2, "size '0x480' out of range",                   ""},
    {{"--formula", "a", "--size", "640x0", "-o", "a.png"},                     2, "size '640x0' out of range",                   ""},
    {{"--formula", "a", "--size", "16385x10", "-o", "a.png"},                  2, "size '16385x10' out of range",                ""},
    {{"--formula", "a", "--size", "99999999999x10", "-o", "a.png"},            2, "out of range",                              ""},
    {{"--formula", "a", "--size", "640", "-o", "a.png"},                       2, "malformed size '640'",                      ""},
    {{"--formula", "a", "--size", "640x480px", "-o", "a.png"},                 2, "malformed size '640x480px'",                ""},
    {{"--formula", "a", "--size", "-640x480", "-o", "a.png"},                  2, "malformed size '-640x480'",                 ""},
    {{"--formula", "a", "--size", "640X480", "-o", "a.png"},                   2, "malformed size '640X480'",                  ""},
    {{"--formula", "a", "--rotate", "255", "-o", "a.png"},                     2, "--rotate '255' out of range (0 to 254)",      ""},
    {{"--formula", "a", "--rotate", "-1", "-o", "a.png"},                      2, "--rotate '-1' out of range (0 to 254)",       ""},
    {{"--formula", "a", "--rotate", "1.5", "-o", "a.png"},                     2, "malformed number '1.5' for --rotate",       ""},
    {{"--formula", "a", "--threads", "0", "-o", "a.png"},                      2, "--threads '0' out of range",                  ""},
    {{"--formula", "a", "--steps", "15", "-o", "a.png"},                       2, "--steps '15' out of range (16 to 65536)",     ""},
    {{"--formula", "a", "--steps", "65537", "-o", "a.png"},                    2, "--steps '65537' out of range (16 to 65536)",  ""},
    {{"--formula", "a", "--steps", "16", "--size", "8x6", "-o", "s16.png"},    0, "",                                          "s16.png"},
    {{"--formula", "a", "--steps", "65536", "--size", "8x6", "-o", "s64k.png"}, 0, "",                                         "s64k.png"},
    {{"--formula", "a", "--threads", "many", "-o", "a.png"},                   2, "malformed number 'many' for --threads",     ""},
    {{"--formula", "a", "--cycle", "3", "-o", "a.png"},                        2, "--cycle makes an animated GIF",             ""},
    {{"--formula", "a", "--cycle", "0", "-o", "a.gif"},                        2, "--cycle '0' out of range",                    ""},
    {{"--formula", "a", "--cycle", "256", "-o", "a.gif"},                      2, "--cycle 256 out of range",                  ""},
    {{"--formula", "a", "-o", "a.jpg"},                                        2, "cannot tell the format of 'a.jpg'",         ""},
    {{"--formula", "a", "--colour", "-o", "a.png"},                            2, "unknown option '--colour'",                 ""},
    {{"--formula", "a", "--force=yes", "-o", "a.png"},                         2, "--force takes no value",                    ""},
    {{"--formula", "a", "a.png"},                                              2, "unexpected argument 'a.png'",               ""},
    {{"--formula", "a", "-o", "missing/a.png"},                                2, "cannot create 'missing/a.png': No such file or directory", ""},
    {{"--formula", "a", "-o", "plain/a.png"},                                  2, "cannot create 'plain/a.png': Not a directory", ""},
    {{"--formula", "a", "--force", "-o", "missing/a.png"},                     2, "cannot create 'missing/a.png'",               ""},
    {{"--formula", "a", "-o", "taken.png"},                                    2, "'taken.png' exists; --force replaces it",     ""},
    {{"--formula", "a", "-o", std::string(300, 'n') + ".png"},                 2, "...': File name too long",                   ""},
    {{"--formula", "a", "--force", "-o", std::string(300, 'n') + ".png"},      2, "...': File name too long",                   ""},
    {{"--formula", "a", "--force", "-o", "folder.png"},                        2, "cannot replace 'folder.png': it is a directory", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The trace is the whole command line, so that a failing row can be told from its neighbours,
    // many of which share the same output name.
    std::string command;
    for (const std::string& word : c.arguments) command += " " + word;
    SCOPED_TRACE("vortalis-render" + command);
    // The directory is emptied and not replaced, since the relative names resolve in it. Without
    // this the a.png or narrow.png of one row would show up in the listing of the next and fail
    // it.
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    // A plain file used as a directory: "plain/a.png" must fail with "Not a directory", where
    // "missing/a.png" fails with "No such file or directory".
    write_file("plain", "not a directory");
    // Sixteen bytes, the number checked after each run: the refusal of "taken.png" without --force
    // must leave its contents alone, and so must the other rows.
    write_file("taken.png", "an older picture");
    // A directory with a picture's name, which --force must refuse to replace.
    fs::create_directory("folder.png");

    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    if (c.message.empty()) {
      // Comparing with the empty string, and not searching for it, matters here: a search for ""
      // succeeds in any text.
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
      // A search with rfind from position 0 can match at the start only, so this asks that the
      // output begins with the program's name, not that the name occurs somewhere.
      EXPECT_EQ(outcome.err.rfind("vortalis-render: ", 0), 0u) << outcome.err;
    }
    if (c.status == 2) {
      // A refusal is one line, however long the argument it quotes. Successful runs are left out
      // because each limited value has its own warning: limited.png changes all four values of its
      // window.
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }

    std::vector<std::string> expected = {"folder.png", "plain", "taken.png"};
    if (!c.file.empty()) expected.push_back(c.file);
    // listing() sorts its names, so the expected ones must be sorted too before the two are
    // compared.
    std::sort(expected.begin(), expected.end());
    // The whole listing is compared, so a leftover hidden directory or lock file fails the row
    // just as a stray picture does.
    EXPECT_EQ(listing(scratch.path()), expected);
    EXPECT_EQ(read_file("taken.png").size(), 16u);
  }
}

// Each value goes over its own limit: 9 is past 8 and becomes -8, 20 becomes 16, -7 is past 6 and
// becomes -6, and 12.01 becomes 12. The limited sides, 16 by 12, have the shape of 40x30, so no
// stretch warning follows and the four lines can be compared as the whole of standard error.
TEST_F(Render, EachValueTheLimitsChangeIsReportedAndTheLimitedWindowDrawn) {
  const Outcome outcome = run(
      {"--formula", "h", "--window", "9", "20", "-7", "12.01", "--size", "40x30", "-o", "h.png"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err,
            "vortalis-render: warning: XCORNER 9 exceeds 8 in magnitude: using -8\n"
            "vortalis-render: warning: XSIDE 20 exceeds 16 in magnitude: using 16\n"
            "vortalis-render: warning: YCORNER -7 exceeds 6 in magnitude: using -6\n"
            "vortalis-render: warning: YSIDE 12.01 exceeds 12 in magnitude: using 12\n");
  const PngFile png = read_png("h.png");
  // The file x.png is not made: expected_pixels only reads the command line and draws in memory.
  // It is named because a command line without an output is refused.
  EXPECT_EQ(png.pixels, expected_pixels({"--formula", "h", "--window", "-8", "16", "-6", "12",
                                         "--size", "40x30", "-o", "x.png"}));
  // The record holds the limited window and not the one typed, so the file tells what was really
  // drawn.
  EXPECT_NE(png_text(png, "Description").find("window: -8 16 -6 12\n"), std::string::npos);
}

// One side grows about its centre until the window has the picture's shape, and the other side
// stays. For 640x360 the width becomes 2.4 * 640 / 360 = 4.2667, from -2.1333. For 480x640 the
// height becomes 3.2 * 640 / 480 = 4.2667. For 1280x1024 it becomes 3.2 * 1024 / 1280 = 2.56, from
// -1.28.
TEST_F(Render, WithoutAWindowTheDefaultIsWidenedToThePicturesShape) {
  struct Shape {
    const char* size;
    // Used twice: as the text the record must hold, digit for digit, and, split at its spaces, as
    // the four values of an explicit --window. So it must be written just as the program writes
    // it, with single spaces.
    const char* window;  // in the description
  };
  // clang-format off
  const Shape shapes[] = {
    // size        window
    {"640x480",   "-1.6 3.2 -1.2 2.4"},
    {"1024x768",  "-1.6 3.2 -1.2 2.4"},
    {"640x360",   "-2.1333333333333333 4.266666666666667 -1.2 2.4"},
    {"480x640",   "-1.6 3.2 -2.1333333333333333 4.266666666666667"},
    {"1280x1024", "-1.6 3.2 -1.28 2.56"},
  };
  // clang-format on
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.size);
    const Outcome outcome = run({"--formula", "a", "--size", shape.size, "-o", "a.png"});
    EXPECT_EQ(outcome.status, 0);
    // A widened window has the picture's shape, so there is no stretch to warn of.
    EXPECT_EQ(outcome.err, "");
    const PngFile png = read_png("a.png");
    const std::string description = png_text(png, "Description");
    EXPECT_NE(description.find("window: " + std::string(shape.window) + "\n"), std::string::npos)
        << description;
    // The same window given outright must draw the same pixels, which shows that widening only
    // chooses a window and changes nothing else about the drawing.
    std::vector<std::string> explicitly = {"--formula", "a", "--size", shape.size, "--window"};
    std::istringstream values(shape.window);
    for (std::string value; values >> value;) explicitly.push_back(value);
    explicitly.insert(explicitly.end(), {"-o", "x.png"});
    EXPECT_EQ(png.pixels, expected_pixels(explicitly));
    // The next shape writes to the same name, and without --force the run would be refused if the
    // file were still there.
    fs::remove("a.png");
  }
  // A window given is kept as it is, with a line that says how much the
  // picture is stretched.
  const Outcome stretched = run({"--formula", "a", "--size", "640x360", "--window", "-1.6", "3.2",
                                 "-1.2", "2.4", "-o", "s.png"});
  EXPECT_EQ(stretched.status, 0);
  // The picture is 640 / 360 = 1.78 wide for its height and the window 3.2 / 2.4 = 1.33, and 1.78
  // / 1.33 gives the 1.33 across. The same window without --window would have been widened
  // silently, as the third shape above was.
  EXPECT_EQ(stretched.err,
            "vortalis-render: warning: --window is not the shape of 640x360: the picture is "
            "stretched 1.33 times across\n");
  EXPECT_NE(png_text(read_png("s.png"), "Description").find("window: -1.6 3.2 -1.2 2.4\n"),
            std::string::npos);
}

TEST_F(Render, HelpAndVersion) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The usage must be the very first thing on standard output, with nothing before it, while
  // standard error stays empty.
  EXPECT_EQ(help.out.rfind("Usage: vortalis-render [options] -o FILE\n", 0), 0u);
  EXPECT_NE(help.out.find("Examples:\n  vortalis-render --formula"), std::string::npos);
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version joins the literals beside it at compile time. The line break after it matters: it
  // makes a longer version that merely begins the same way fail.
  EXPECT_EQ(version.out.rfind("vortalis-render " VORTALIS_VERSION "\n", 0), 0u);
  EXPECT_NE(version.out.find("GNU GPL version 3 or later"), std::string::npos);
  // Help comes first wherever it stands, even after a mistake.
  EXPECT_EQ(run({"--formula", "a", "-h"}).status, 0);
  // No run of this test may leave a file, the one that was given a formula before -h included.
  EXPECT_TRUE(listing(scratch.path()).empty());
}

// ---- The help and the manual pages ---------------------------------------------------------

// `text` with every run of white space one space: a phrase reads the same
// wherever its lines break.
std::string one_line(const std::string& text) {
  std::string line;
  for (char c : text) {
    // Space, line break and tab are the white space known here; other characters are kept as they
    // are.
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (!space) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      // White space at the start is dropped, since the line is still empty there, but one space
      // may remain at the end: "  a \n b\n" becomes "a b ". That does no harm to a search for a
      // phrase inside the text.
      line += ' ';
    }
  }
  return line;
}

// The words of a manual page of the tree, as its reader sees them: without
// its comments and the requests that begin its other lines (".B"), troff's
// escaped hyphens and fixed spaces as themselves, and its lines run together.
std::string manual_page(const std::string& name) {
  std::ifstream file(std::string(VORTALIS_SOURCE_DIR) + "/" + name);
  // When the page cannot be opened this records a failure and the function goes on to return an
  // empty text, so that the phrases looked for in it fail as well.
  EXPECT_TRUE(file) << name;
  std::string words;
  for (std::string line; std::getline(file, line);) {
    // Comment lines go before the next step, which would strip just their first word and leave the
    // rest to be read as text.
    if (line.rfind(".\\\"", 0) == 0) continue;
    // Erases up to the first space, which is kept: ".B --size" becomes " --size". A request
    // without arguments, such as ".PP", has no space, so the size of the line is taken and nothing
    // is left of it.
    if (line.rfind('.', 0) == 0) line.erase(0, std::min(line.find(' '), line.size()));
    // Each replacement takes one backslash out of the line, so both loops end. The phrases can
    // then be written with plain hyphens and spaces.
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    for (size_t at; (at = line.find("\\~")) != std::string::npos;) line.replace(at, 2, " ");
    // The line break put back here becomes a single space in one_line, which keeps the last word
    // of a line apart from the first of the next.
    words += line + "\n";
  }
  return one_line(words);
}

// `value` to one digit, as the manual pages round: "2e-9".
std::string one_digit(double value) {
  char text[16];
  // Gives one digit and an exponent of at least two, as in "2e-09", which fits the 16 bytes
  // easily.
  std::snprintf(text, sizeof text, "%.0e", value);
  std::string digit = text;
  // Two past the 'e' skips the sign and stands on the first digit of the exponent. In "2e-09" that
  // is the 0, which the loop erases to give "2e-9". The loop stops before the last digit, so
  // "1e+00" becomes "1e+0" and does not lose its exponent.
  const size_t exponent = digit.find('e') + 2;
  while (digit[exponent] == '0' && exponent + 1 < digit.size()) digit.erase(exponent, 1);
  return digit;
}

// The narrowest pixel that doubles draw at coordinates of magnitude 0.5 to
// 1, as the pictures choose their numbers.
double narrowest_doubles_pixel() {
  // The window has its corner at 0.5 on both axes and spans 640 by 480 pixels of the given width.
  // At a width of 2^-12 its longer side is 640 / 4096 = 0.156, so the coordinates stay between 0.5
  // and 1.
  const auto drawn_in_doubles = [](double pixel) {
    return engine::precision_needed(
               engine::wide_window(engine::Window{0.5, 640 * pixel, 0.5, 480 * pixel}), 640,
               480) == engine::Precision::doubles;
  };
  // Only halves are tried, so the answer rests on the first width being one that doubles draw. It
  // is the last power of two that passed, and so is exact to a factor of two, which is why the
  // pages say "about".
  double pixel = 0x1p-12;
  while (drawn_in_doubles(pixel / 2)) pixel /= 2;
  return pixel;
}

// A range of the option table: "1 to 120".
std::string range_of(const char* option, int which = 0) {
  // Some options have more than one range, and `which` picks one: for --crf, 0 is MP4 and 1 is
  // WebM; for --cycle, 0 is the frames of an animation and 1 the offset over a whole film.
  return range_text(integer_option(option).ranges[which]);
}

// The help and both manual pages tell the limits that the command line and
// the pictures keep: each phrase built here from the constants stands in its
// page, wherever the page breaks its lines.
TEST_F(Render, TheHelpAndTheManualPagesTellTheLimitsInForce) {
  using std::to_string;
  // The numbers are taken from the constants the program is built with. When a limit changes, the
  // phrases below change with it, and the test fails until the help and the pages are brought up
  // to date.
  const std::string formulas = to_string(engine::formula_count);
  const std::string letters = letters_text();
  const std::string digits = to_string(most_window_digits);
  const std::string ring = to_string(engine::cycle_ring_size);
  // The step is held in centiseconds, the unit of a GIF delay, and told to the reader in
  // milliseconds, hence the factor of ten.
  const std::string cycle_ms = to_string(cycle_step_cs * 10);
  const std::string film = to_string(film_longer_side) + " x " + to_string(film_shorter_side);
  const std::string mp4 = to_string(mp4_info.default_crf), webm = to_string(webm_info.default_crf);
  // The bound of each window value and what replaces a value beyond it.
  const auto bound = [](int k) { return number_text(limits[k].limit.bound); };
  // A value beyond its bound is not simply cut to it: a corner of 9 becomes -8 and not 8. So the
  // bound and the replacement are looked up apart. The index runs as in --window: XCORNER, XSIDE,
  // YCORNER, YSIDE.
  const auto replaced = [](int k) { return number_text(limits[k].limit.replacement); };
  // The narrowest side of 640 pixels that doubles draw.
  const std::string doubles_side = one_digit(640 * narrowest_doubles_pixel());
  // These three strings serve as the names in the phrases below, as the keys of `texts`, and, for
  // the two pages, as paths below the source directory.
  const std::string help = "--help", render_page = "cli/vortalis-render.1",
                    program_page = "packaging/vortalis.1.in";
  const struct {
    // Refers to one of the three strings above, so it must be a key of `texts`: the lookup uses
    // at(), which throws for any other name.
    const std::string& page;
    // Has to be written with single spaces and no line breaks, because the text it is looked for
    // in has passed through one_line. A phrase with a double space could not be found.
    std::string phrase;
  } phrases[] = {
      {help, "Renders one of the " + formulas + " Newton's-method fractals"},
      {help, "the formula, " + letters + ", as in the fractal type menu"},
      {help, "(|XCORNER| <= " + bound(0) + ", |XSIDE| <= " + bound(1) +
                 ", |YCORNER| <= " + bound(2) + ", |YSIDE| <= " + bound(3) + ")"},
      {help, "Each value is a decimal of up to " + digits + " significant digits"},
      {help, "the most updates a pixel makes, " + range_of("--steps") + " (" +
                 to_string(engine::step_limit) + ")"},
      {help, "each side 1 to " + to_string(largest_side) + " (" +
                 size_text(default_width, default_height) + ")"},
      {help, "after N steps, " + range_of("--rotate")},
      {help, "frames (" + range_of("--cycle") + ") of " + cycle_ms + " ms each"},
      {help, "threads that compute the picture, " + range_of("--threads")},
      {help, "one for a picture under " + to_string(least_shared_pixels) + " pixels"},
      {help, "its number of frames, " + range_of("--frames")},
      {help, "frames a second, " + range_of("--fps") + " (" + to_string(default_frames_per_second) +
                 "); at most " + to_string(most_gif_frames_per_second) + " in a GIF"},
      {help, "--ease NAME none (the default), in, out or in-out"},
      {help, range_of("--crf", 0) + " for MP4 (" + mp4 + "), " + range_of("--crf", 1) +
                 " for WebM (" + webm + ")"},
      {help, "whole film, " + range_of("--cycle", 1) + " (" + ring + " is one whole turn)"},
      {help, "Up to " + size_text(film_longer_side, film_shorter_side) + " either way"},
      {help, "the film as N parts (" + range_of("--parts") + ") into --keep DIR"},

      {render_page, "draws one of the " + formulas + " Newton's-method fractals"},
      {render_page, "The formula, a letter " + letters + " as in the fractal type menu"},
      {render_page, "an XCORNER of magnitude above " + bound(0) + " becomes " + replaced(0) +
                        ", an XSIDE above " + bound(1) + " becomes " + replaced(1) +
                        ", a YCORNER above " + bound(2) + " becomes " + replaced(2) +
                        " and a YSIDE above " + bound(3) + " becomes " + replaced(3)},
      {render_page, "of up to " + digits + " significant digits"},
      {render_page, "one of more than " + digits + " significant digits"},
      {render_page, "updates a pixel makes, " + range_of("--steps") + "; " +
                        to_string(engine::step_limit) + " by default"},
      {render_page, "each side 1 to " + to_string(largest_side) + "; " +
                        size_text(default_width, default_height) + " by default."},
      {render_page, "steps, " + range_of("--rotate") + ": colour entry z of 1 to " + ring},
      {render_page, "frames, " + range_of("--cycle") + ", of " + cycle_ms + " ms each"},
      {render_page, ring + " frames make one whole turn"},
      {render_page, "threads, " + range_of("--threads") + ";"},
      {render_page, "a picture of fewer than " + to_string(least_shared_pixels) + " pixels"},
      {render_page, "its number of frames, " + range_of("--frames") + "."},
      {render_page, "Frames a second, " + range_of("--fps") + "; " +
                        to_string(default_frames_per_second) + " by default, at most " +
                        to_string(most_gif_frames_per_second) + " in a GIF"},
      {render_page, "MP4 (" + range_of("--crf", 0) + ", " + mp4 + " by default) or WebM (" +
                        range_of("--crf", 1) + ", " + webm + " by default)"},
      {render_page, "offset on, " + range_of("--cycle", 1) + "; " + ring + " is one whole turn."},
      {render_page, "A film is at most " + film + " (or " + to_string(film_shorter_side) + " x " +
                        to_string(film_longer_side) + ")."},
      {render_page, "parts, " + range_of("--parts") + ", into the directory of --keep"},
      {render_page,
       "at least 2^" + to_string(engine::doubles_margin_bits) + " units of a double's last place"},
      {render_page, "doubles draw sides down to about " + doubles_side + ","},
      {render_page, "the limit of " + to_string(engine::step_limit) + " steps"},

      {program_page, "then for one of " + formulas + " formulas"},
      {program_page, "doubles serve down to a side of about " + doubles_side + ";"},
      {program_page, "more than the " + to_string(engine::step_limit) + " steps"},
  };
  // Each text is fetched once and searched for many phrases, which saves a run of the program and
  // a reading of the pages for each phrase.
  const std::map<std::string, std::string> texts = {{help, one_line(run({"--help"}).out)},
                                                    {render_page, manual_page(render_page)},
                                                    {program_page, manual_page(program_page)}};
  for (const auto& [page, phrase] : phrases)
    EXPECT_NE(texts.at(page).find(phrase), std::string::npos)
        << page << " does not say \"" << phrase << "\"";
}

// Every option that --help lists is one the command line takes, and every
// option of a number is among them.
TEST_F(Render, TheHelpListsTheOptionsThatAreTaken) {
  std::istringstream lines(run({"--help"}).out);
  std::set<std::string> listed;
  for (std::string line; std::getline(lines, line);) {
    // A line of the help that lists an option begins with two spaces and a hyphen. Others, such as
    // the headings and the examples, are passed over.
    if (line.rfind("  -", 0) != 0) continue;
    // Takes the part before the description, which two spaces set off. The search starts at
    // position 2 because the line begins with two spaces itself. If there are none further on, the
    // whole line is taken.
    std::istringstream words(line.substr(0, line.find("  ", 2)));
    for (std::string word; words >> word;) {
      // Words such as FILE or N, which stand for an option's value, are not options.
      if (word[0] != '-') continue;
      // A short form is followed by a comma: "-o," must become "-o" to be an option the command
      // line knows.
      if (word.back() == ',') word.pop_back();
      listed.insert(word);
    }
  }
  for (const std::string& option : listed) {
    SCOPED_TRACE(option);
    // The option is given alone, with no value, formula or output. Most such lines are refused for
    // one of those reasons, and that is accepted.
    const char* argv[] = {"vortalis-render", option.c_str()};
    const Result<CommandLine> read = read_command_line(2, argv);
    // Only "unknown option" counts as a failure. The problem is asked for just when reading
    // failed, since the left side of the || is tried first.
    EXPECT_TRUE(read || read.problem().text.find("unknown option") == std::string::npos)
        << read.problem().text;
  }
  // The other direction: an option of a number that the program takes but the help leaves out is
  // found here, its count in the set being 0.
  for (const IntegerOption& option : integer_options) EXPECT_EQ(listed.count(option.name), 1u);
}

// ---- The files ---------------------------------------------------------------------------

TEST_F(Render, APngHoldsThePixelsThePaletteAsRotatedAndHowToMakeItAgain) {
  // The two ends of the range of --rotate and two values between them.
  for (int rotate : {0, 1, 17, 254}) {
    SCOPED_TRACE(rotate);
    // XCORNER is typed with 18 significant digits and appears in the record below with 17, because
    // a window of this size is drawn in doubles and recorded as the doubles nearest its values.
    // The last YSIDE keeps its 17 digits for the same reason: they are what tells that double from
    // 0.3.
    const std::vector<std::string> arguments = {"--formula",
                                                "c",
                                                "--scheme",
                                                "level",
                                                "--window",
                                                "-1.23456789012345678",
                                                "2.5",
                                                "-0.1",
                                                "0.30000000000000004",
                                                "--size",
                                                "96x64",
                                                "--rotate",
                                                std::to_string(rotate),
                                                "-o",
                                                "c.png"};
    ASSERT_EQ(run(arguments).status, 0);
    const PngFile png = read_png("c.png");
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 96u);
    EXPECT_EQ(png.height, 64u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    // With rotation 254, entry 1 shows palette entry 255, entry 2 shows 256 - 255 = 1, and entry 0
    // stays where it is.
    EXPECT_EQ(png.palette, rotated_table(rotate));
    EXPECT_EQ(png.pixels, expected_pixels(arguments));

    EXPECT_EQ(png_text(png, "Software"), "vortalis-render " VORTALIS_VERSION);
    const std::string description = png_text(png, "Description");
    // Each line is looked for with its line break. Without it "rotation: 1" would also be found in
    // a record that says "rotation: 17".
    for (const std::string& line :
         {std::string("vortalis-render " VORTALIS_VERSION "\n"),
          std::string("formula: c (compfifth)\n"), std::string("scheme: level\n"),
          std::string("inversion: off\n"),
          std::string("window: -1.2345678901234567 2.5 -0.1 0.30000000000000004\n"),
          "rotation: " + std::to_string(rotate) + "\n"})
      EXPECT_NE(description.find(line), std::string::npos) << line << " in\n" << description;

    // The command it carries makes the same file again.
    const size_t at = description.find("command: vortalis-render ");
    // The next step counts from this position, so a missing command has to end the test here.
    ASSERT_NE(at, std::string::npos);
    // The words are read up to the end of the description, so this relies on the command being its
    // last line. They are split at white space alone, which works as long as none of its values
    // needs quoting.
    std::istringstream words(description.substr(at + std::strlen("command: vortalis-render ")));
    std::vector<std::string> again;
    for (std::string word; words >> word;) again.push_back(word);
    again.insert(again.end(), {"-o", "again.png"});
    ASSERT_EQ(run(again).status, 0);
    // The two files have different names and yet the same bytes, so a picture may hold nothing
    // that differs between runs, such as its own file name or the time.
    EXPECT_EQ(read_file("again.png"), read_file("c.png"));
    // Both names are used again for the next rotation, and without --force an existing file is
    // refused.
    fs::remove("c.png");
    fs::remove("again.png");
  }
}

// ---- Deep windows and --from -------------------------------------------------------

// The value of line "name: " of a picture's record.
std::string recorded(const std::string& description, const std::string& name) {
  // The line break before the name ties the match to the start of a line, so "window" is not found
  // inside the command. A name on the very first line would therefore not be found either.
  const size_t at = description.find("\n" + name + ": ");
  // A missing line gives an empty string, which a later test uses to show that the default step
  // limit is not recorded.
  if (at == std::string::npos) return "";
  // The three characters more are the line break, the colon and the space: for "window" the value
  // starts 9 characters after the match.
  const size_t from = at + name.size() + 3;
  return description.substr(from, description.find('\n', from) - from);
}


// Windows about boundary points of formula a's basins (of the inverted
// picture's, with the inversion), given to more digits than four doubles
// hold, in the forms a user may type, at depths that two, three and four
// doubles draw at 40 x 30.
struct DeepWindow {
  // Placed in front of --size and --window when the command is built, so it has to begin with
  // complete options.
  std::vector<std::string> options;  // all but the window
  // In the order of --window: XCORNER, XSIDE, YCORNER, YSIDE. Kept as text, since a double would
  // drop the digits that this test is about.
  std::string window[4];
};

// clang-format off
const DeepWindow deep_windows[] = {
  {{"--formula", "a", "--inversion", "--scheme", "level", "--rotate", "40"},
   {"0.58033741566035659138849957162033062015444653351808516118533333", "1.0e-20",
    "-0.78333333333333321491321070666666666666666666666666666666666667", "0.75E-20"}},
  {{"--formula", "a"},
   {"0.66058834187149243164234001856674342156133134112972496193133333", "1e-30",
    "+0.81666666666666665186369300499963333333333333333333333333333333", "75e-32"}},
  {{"--formula", "a"},
   {"0.66058834187149243164234001856723508822750634112972496193133333", "1e-39",
    "0.81666666666666665186369300499999999999963333333333333333333333", "7.5e-40"}},
};
// clang-format on

TEST_F(Render, LongDecimalsAreCarriedIntoTheRecordAndMadeAgainFromIt) {
  // The sides of each window are in the ratio 4 to 3, as in 1.0e-20 and 0.75E-20, which is the
  // shape of 40x30. That is why standard error must stay empty below.
  for (const DeepWindow& deep : deep_windows) {
    SCOPED_TRACE(deep.window[1]);
    std::vector<std::string> arguments = deep.options;
    arguments.insert(arguments.end(), {"--size", "40x30", "--window"});
    arguments.insert(arguments.end(), deep.window, deep.window + 4);
    arguments.insert(arguments.end(), {"-o", "deep.png"});
    const Outcome outcome = run(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const PngFile png = read_png("deep.png");
    // The expected picture comes from the same drawing code, so equality alone would also hold if
    // both had fallen back to doubles. The comparison after it rules that out.
    EXPECT_EQ(png.pixels, expected_pixels(arguments));
    // Not the doubles' blocks.
    EXPECT_NE(png.pixels, pixels_in_doubles(arguments));

    // Every digit is in the record, and the command in it reads them too.
    const std::string description = png_text(png, "Description");
    std::istringstream values(recorded(description, "window"));
    engine::WindowTexts written;
    // Fails when the record holds fewer than four values, before a half-filled window is compared.
    for (std::string& value : written) ASSERT_TRUE(values >> value) << description;
    // Compares the values and not their spelling, because the windows are typed in forms such as
    // "+0.8166...", "75e-32" and "0.75E-20", which the record need not repeat.
    EXPECT_EQ(engine::read_window(written),
              engine::read_window({deep.window[0], deep.window[1], deep.window[2], deep.window[3]}))
        << recorded(description, "window");
    // The command must carry the same four values as the window line, so that a person who copies
    // it gets the same place.
    EXPECT_NE(recorded(description, "command").find("--window " + recorded(description, "window")),
              std::string::npos)
        << description;

    // --from makes the same file again, and the same place at other sizes
    // and in other files.
    ASSERT_EQ(run({"--from", "deep.png", "-o", "again.png"}).status, 0);
    // Without --size the picture keeps its recorded size, and the rest of the record is carried
    // over too, or the bytes would differ.
    EXPECT_EQ(read_file("again.png"), read_file("deep.png"));
    // A size given beside --from takes the place of the recorded one. 20x15 has the same shape as
    // 40x30, so the window still fits it.
    const Outcome small = run({"--from", "deep.png", "--size", "20x15", "-o", "small.gif"});
    ASSERT_EQ(small.status, 0) << small.err;
    std::vector<std::string> smaller = arguments;
    // The search cannot fail, as "40x30" was put into the arguments above. Only the size changes,
    // so the digits of the window remain as typed.
    smaller[std::find(smaller.begin(), smaller.end(), "40x30") - smaller.begin()] = "20x15";
    // at() throws when the GIF could not be read and has no frames, where an index would reach
    // outside the vector.
    EXPECT_EQ(read_gif("small.gif").frames.at(0).pixels, expected_pixels(smaller));
    for (const char* name : {"deep.png", "again.png", "small.gif"}) fs::remove(name);
  }
}

// A window of 300 significant digits past four doubles' depth, and a step
// limit, go into the record as given, and --from reads both back: the same
// file, to the byte; a --steps given beside --from is the picture's own.
TEST_F(Render, AWindowOf300DigitsAndItsStepsAreRecordedAsGivenAndReadBack) {
  const std::string x =
      "0.383971905014640306254640670975053382109110915788721429385055835597182818284590"
      "45235360287471352662497757247093699959574966967627724076630353547594571382178525"
      "16642747182818284590452353602874713526624977572470936999595749669676277240766303"
      "53547594571382178525166427471828182845904523536028747135266249";
  const std::string y =
      "-0.78333333333333321490954403998330235481262207031251718281828459045235360287471"
      "35266249775724709369995957496696762772407663035354759457138217852516642747182818"
      "28459045235360287471352662497757247093699959574966967627724076630353547594571382"
      "178525166427471828182845904523536028747135266249775724709369995";
  // Checks the test's own data: the literals are joined from several pieces, and a digit lost or
  // added while editing them would be noticed here. The zero before the point is not counted.
  ASSERT_EQ(significant_digits(x), 300);
  ASSERT_EQ(significant_digits(y), 300);
  const std::vector<std::string> arguments = {"--formula", "a", "--size", "16x12", "--steps",
                                              "1000", "--window", x, "1e-290", y, "7.5e-291",
                                              "-o", "w.png"};
  const Outcome outcome = run(arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const engine::WideWindow window = engine::read_window({x, "1e-290", y, "7.5e-291"});
  // Makes sure that the window really is past what four doubles can draw; otherwise the rest of
  // the test would say nothing about BigFloat.
  EXPECT_EQ(engine::precision_needed(window, 16, 12), engine::Precision::big_float);
  // A value already in the form the program writes comes back unchanged, so the record can be
  // compared with the typed text directly, as is done below.
  EXPECT_EQ(engine::window_texts(window), (engine::WindowTexts{x, "1e-290", y, "7.5e-291"}));
  const PngFile png = read_png("w.png");
  EXPECT_EQ(png.pixels, expected_pixels(arguments));
  const std::string description = png_text(png, "Description");
  EXPECT_EQ(recorded(description, "window"), x + " 1e-290 " + y + " 7.5e-291");
  // Recorded because 1000 is not the default. With the default limit there is no such line.
  EXPECT_EQ(recorded(description, "steps"), "1000");
  EXPECT_NE(recorded(description, "command").find("--steps 1000"), std::string::npos)
      << description;
  ASSERT_EQ(run({"--from", "w.png", "-o", "again.png"}).status, 0);
  // The picture made again is the same to the byte only if --from takes the step limit from the
  // record as well as the window.
  EXPECT_EQ(read_file("again.png"), read_file("w.png"));
  ASSERT_EQ(run({"--from", "w.png", "--steps", "256", "-o", "fewer.png"}).status, 0);
  // 256 is the default step limit, so the new file has no steps line, and recorded() gives an
  // empty string. It shows that the option won over the 1000 of the record.
  EXPECT_EQ(recorded(png_text(read_png("fewer.png"), "Description"), "steps"), "");
  std::vector<std::string> fewer = arguments;
  // Index 5 is the value of --steps: "--formula", "a", "--size", "16x12", "--steps", "1000".
  fewer[5] = "256";
  EXPECT_EQ(read_png("fewer.png").pixels, expected_pixels(fewer));
  for (const char* name : {"w.png", "again.png", "fewer.png"}) fs::remove(name);
}

// --steps is the picture's step limit: about a boundary point at 1e-60
// (tests/deep_pictures_test.cpp), a little off centre,
// where pixels need more than 256 steps, the picture is the engine's under
// that limit, and not the one of 256 steps; in a film too.
TEST_F(Render, StepsLetDeepPixelsGoOn) {
  const engine::WideWindow window = engine::read_window(
      {"0.38397190501464030625464067097505338210911091578872142938505534559", "1e-60",
       "-0.783333333333333214909544039983302354812622070312500000000000365", "7.5e-61"});
  // The program is given the texts that the engine writes for this window, so that both sides of
  // the comparison start from the same values.
  const engine::WindowTexts texts = engine::window_texts(window);
  const std::vector<std::string> still = {"--formula", "a", "--size", "16x12", "--window",
                                          texts[0], texts[1], texts[2], texts[3]};
  Bytes at_256, at_1000;
  // Runs the default limit first and then 1000, and keeps the engine's picture of each for the
  // comparisons after the loop.
  for (const int steps : {engine::step_limit, 1000}) {
    SCOPED_TRACE(steps);
    std::vector<std::string> arguments = still;
    arguments.insert(arguments.end(), {"--steps", std::to_string(steps), "-o", "s.png"});
    ASSERT_EQ(run(arguments).status, 0);
    engine::Picture picture =
        engine::formula_picture(1, window, 16, 12, false, engine::Scheme::standard);
    // The limit is set on the finished picture, since formula_picture was given none. The program
    // must have the same effect through --steps.
    picture.steps = steps;
    Bytes engine_pixels(16 * 12);
    engine::draw_picture_into(picture, engine_pixels.data(), 16);
    // Compared with the engine called directly, not through expected_pixels, so that a --steps
    // lost while reading the command line could not be lost on both sides alike.
    EXPECT_EQ(read_png("s.png").pixels, engine_pixels);
    (steps == 1000 ? at_1000 : at_256) = engine_pixels;
    fs::remove("s.png");
  }
  // Without this the test could pass at a place where all pixels are done within 256 steps and the
  // option makes no difference.
  EXPECT_NE(at_256, at_1000);
  // A film of two frames ending there: its last frame is the still's.
  ASSERT_EQ(run({"--formula", "a", "--size", "16x12", "--steps", "1000", "--window", "0.3", "0.4",
                 "0.2", "0.3", "--zoom-to", texts[0], texts[1], texts[2], texts[3], "--frames", "2",
                 "-o", "s.gif"})
                .status,
            0);
  // The film starts at --window and ends at --zoom-to, so frame 1 of its two frames is the deep
  // window. Equality with the still shows that the step limit reaches the frames of a film.
  EXPECT_EQ(read_gif("s.gif").frames.at(1).pixels, at_1000);
  fs::remove("s.gif");
}

// The two command lines differ in their digits only: one has the long values, the other the
// doubles nearest to them.
TEST_F(Render, WhereDoublesDrawTheWindowItsPictureAndRecordAreTodays) {
  // Typed with more digits than a double holds, a window that doubles draw
  // is drawn and recorded as the doubles nearest its values.
  const std::string window[4] = {"-0.7436438870371587047521915061147741",
                                 "0.0032000000000000000000000000000001",
                                 "0.1318259042053119704931320563851394e0", "2.4e-3"};
  std::vector<std::string> typed = {"--formula", "e", "--size", "48x36", "--window"};
  std::vector<std::string> doubles = typed;
  std::string shortest;  // the doubles as they were read, and written
  for (const std::string& value : window) {
    typed.push_back(value);
    // strtod rounds the long text to the nearest double and number_text writes that out again. The
    // result is used both as an argument and, joined by spaces, as the window line expected in the
    // record.
    doubles.push_back(number_text(std::strtod(value.c_str(), nullptr)));
    shortest += (shortest.empty() ? "" : " ") + doubles.back();
  }
  typed.insert(typed.end(), {"-o", "long.png"});
  doubles.insert(doubles.end(), {"-o", "short.png"});
  ASSERT_EQ(run(typed).status, 0);
  ASSERT_EQ(run(doubles).status, 0);
  const std::string long_png = read_file("long.png");
  // Equality of the whole files covers the pixels, the record and the command in it at once.
  EXPECT_EQ(long_png, read_file("short.png"));
  // The long digits are not carried along where they have no effect on the drawing; the record
  // shows the values that were used.
  EXPECT_EQ(recorded(png_text(read_png("long.png"), "Description"), "window"), shortest);
  ASSERT_EQ(run({"--from", "long.png", "-o", "again.png"}).status, 0);
  EXPECT_EQ(read_file("again.png"), long_png);
}

// A PNG file's chunks with the Description text replaced by `text` (removed
// when there is none), under a checksum that is right or, when `damaged`,
// wrong.
Bytes with_description(const Bytes& png, const std::optional<std::string>& text,
                       bool damaged = false) {
  // The first 8 bytes are the PNG signature, which is not a chunk and is copied as it is.
  Bytes out(png.begin(), png.begin() + 8);
  // PNG stores its numbers with the highest byte first, whatever the order of the machine.
  auto be32 = [](const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  auto put32 = [&out](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
  };
  // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 bytes plus the
  // data. The loop goes on while at least an empty chunk fits. It follows each length as it
  // stands, so it has to be given a whole PNG file.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = be32(&png[at]);
    const std::string type(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
    const std::string data(png.begin() + long(at) + 8, png.begin() + long(at + 8 + length));
    const size_t next = at + 12 + length;
    // The old chunk is left out in any case, and a new one goes in its place only when there is a
    // text. So the order of the other chunks stays the same.
    if (type == "tEXt" && data.rfind("Description", 0) == 0) {
      if (text) {
        // The string begins with the chunk type, because the checksum covers it too. The zero byte
        // between keyword and text is added as a string of one character; written inside the
        // literal it would end it.
        const std::string chunk = "tEXtDescription" + std::string(1, '\0') + *text;
        // The length counts the data without the 4 bytes of the type. For "A cat on a wall" the
        // string has 4 + 11 + 1 + 15 = 31 bytes and the length is 27.
        put32(uint32_t(chunk.size() - 4));
        out.insert(out.end(), chunk.begin(), chunk.end());
        // zlib's crc32 is the checksum that PNG uses, taken over the type and the data but not
        // over the length.
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size())));
        // The complement differs from the right value in every bit, so the damaged checksum cannot
        // be right by chance.
        put32(damaged ? ~crc : crc);
      }
    } else {
      // Other chunks are copied whole, their length and checksum included, so they stay valid.
      out.insert(out.end(), png.begin() + long(at), png.begin() + long(next));
    }
    at = next;
  }
  return out;
}

TEST_F(Render, FromRefusesAPictureWithoutARecordOrWithADamagedOneAndWhatItGivesItself) {
  ASSERT_EQ(run({"--formula", "c", "--size", "8x6", "-o", "good.png"}).status, 0);
  ASSERT_EQ(run({"--formula", "c", "--size", "8x6", "-o", "good.gif"}).status, 0);
  // Kept for the whole test: the damaged files are made from it, and at the end the file on disk
  // must still equal it.
  const Bytes good = read_file<Bytes>("good.png");
  const std::string record = png_text(read_png("good.png"), "Description");
  // The record with line `name`'s value replaced, or the line removed.
  auto changed = [&record](const std::string& name, const std::optional<std::string>& value) {
    // Expects the name to be in the record. The cut runs from the name to just past the line
    // break, so leaving out the value removes the line and leaves no empty one. The command at the
    // end keeps the old values; the messages expected below quote the changed lines, so --from
    // goes by those lines.
    const size_t at = record.find(name + ": ");
    const size_t end = record.find('\n', at) + 1;
    return record.substr(0, at) + (value ? name + ": " + *value + "\n" : "") + record.substr(end);
  };
  write_file("bare.png", with_description(good, std::nullopt));
  // A Description that another program might have written: it is no damaged record but no record
  // at all, and the message must say so.
  write_file("photo.png", with_description(good, "A cat on a wall"));
  // The text is right and only its checksum is wrong. The chunk then counts as missing, and the
  // run must not draw from it.
  write_file("crc.png", with_description(good, record, true));
  write_file("words.png", "not a picture");
  // Opening a FIFO for reading waits until someone writes to it. A program that opened it without
  // looking at its type would hang here until finish() killed it.
  ASSERT_EQ(mkfifo("pipe.png", 0644), 0);
  // The signature takes 8 bytes and the header chunk 12 + 13 = 25, so 40 bytes end 7 bytes into
  // the second chunk. The file starts as a PNG does and then breaks off.
  write_file("short.png", Bytes(good.begin(), good.begin() + 40));
  struct Damage {
    const char* file;
    // The full text of the Description. It is stored under a right checksum, so what is refused is
    // what the record says and not the chunk that holds it.
    std::string record;
  };
  // clang-format off
  const Damage damages[] = {
    {"window3.png",  changed("window", "-1.6 3.2 -1.2")},
    {"window5.png",  changed("window", "-1.6 3.2 -1.2 2.4 7")},
    {"windowx.png",  changed("window", "-1.6 3.2 -1.2 x")},
    {"windownan.png", changed("window", "-1.6 nan -1.2 2.4")},
    {"spaces.png",   changed("window", "-1.6  3.2 -1.2 2.4")},
    {"nowindow.png", changed("window", std::nullopt)},
    {"formula.png",  changed("formula", "z (compzeroth)")},
    {"name.png",     changed("formula", "c (compthird)")},
    {"scheme.png",   changed("scheme", "bright")},
    {"inversion.png", changed("inversion", "maybe")},
    {"rotation.png", changed("rotation", "255")},
    {"norotation.png", changed("rotation", std::nullopt)},
    {"deep.png",     changed("window", "0.3 1e-60 0.2 1e-60")},
    {"flat.png",     changed("window", "0.3 0 0.2 1")},
    // Values beyond what the program draws, or not in the form it writes.
    {"huge.png",     changed("window", "-1.6 9e+299 -1.2 2.4")},
    {"below.png",    changed("window", "-1.6 -8.8e+59 -1.2 2.4")},
    {"corner.png",   changed("window", "-9 3.2 -1.2 2.4")},
    {"plus.png",     changed("window", "+0.5 3.2 -1.2 2.4")},
    {"trailing.png", changed("window", "-1.60 3.2 -1.2 2.4")},
    {"leading.png",  changed("window", "-01.6 3.2 -1.2 2.4")},
    {"upper.png",    changed("window", "-1.6 3.2E0 -1.2 2.4")},
    {"point.png",    changed("window", "-1.6 .5 -1.2 2.4")},
    {"zeros.png",    changed("rotation", std::string(40, '0') + "17")},
  };
  // clang-format on
  for (const Damage& damage : damages)
    write_file(damage.file, with_description(good, damage.record));

  // clang-format off
  const Case cases[] = {
    // arguments                                                     status  message
    {{"--from", "good.png", "--size", "4x3", "-o", "a.png"},           0, "",                                                   "a.png"},
    {{"--from", "missing.png", "-o", "a.png"},                         2, "cannot read 'missing.png': No such file or directory", ""},
    {{"--from", "words.png", "-o", "a.png"},                           2, "'words.png' is not a PNG file",                         ""},
    {{"--from", "good.gif", "-o", "a.png"},                            2, "'good.gif' is not a PNG file",                          ""},
    {{"--from", "short.png", "-o", "a.png"},                           2, "'short.png' is a damaged PNG file",                     ""},
    {{"--from", "bare.png", "-o", "a.png"},                            2, "'bare.png' holds no record of a picture that vortalis or vortalis-render made", ""},
    {{"--from", "photo.png", "-o", "a.png"},                           2, "'photo.png' holds no record of a picture",              ""},
    {{"--from", "crc.png", "-o", "a.png"},                             2, "'crc.png' holds no record of a picture",                ""},
    {{"--from", "window3.png", "-o", "a.png"},                         2, "'window3.png' holds a damaged record of its picture: its window line '-1.6 3.2 -1.2' cannot be read", ""},
    {{"--from", "window5.png", "-o", "a.png"},                         2, "its window line '-1.6 3.2 -1.2 2.4 7' cannot be read", ""},
    {{"--from", "windowx.png", "-o", "a.png"},                         2, "its window line '-1.6 3.2 -1.2 x' cannot be read",    ""},
    {{"--from", "windownan.png", "-o", "a.png"},                       2, "its window line '-1.6 nan -1.2 2.4' cannot be read",  ""},
    {{"--from", "spaces.png", "-o", "a.png"},                          2, "its window line '-1.6  3.2 -1.2 2.4' cannot be read", ""},
    {{"--from", "nowindow.png", "-o", "a.png"},                        2, "'nowindow.png' holds a damaged record of its picture: no window line", ""},
    {{"--from", "formula.png", "-o", "a.png"},                         2, "its formula line 'z (compzeroth)' cannot be read",    ""},
    {{"--from", "name.png", "-o", "a.png"},                            2, "its formula line 'c (compthird)' cannot be read",     ""},
    {{"--from", "scheme.png", "-o", "a.png"},                          2, "its scheme line 'bright' cannot be read",             ""},
    {{"--from", "inversion.png", "-o", "a.png"},                       2, "its inversion line 'maybe' cannot be read",           ""},
    {{"--from", "rotation.png", "-o", "a.png"},                        2, "its rotation line '255' cannot be read",              ""},
    {{"--from", "norotation.png", "-o", "a.png"},                      2, "no rotation line",                                    ""},
    // Deeper than four doubles tell apart: drawn in BigFloat.
    {{"--from", "deep.png", "-o", "a.png"},                            0, "the window of 'deep.png' is not the shape of 8x6",    "a.png"},
    {{"--from", "flat.png", "-o", "a.png"},                            2, "the window of 'flat.png' XSIDE 0: a window's sides are above zero", ""},
    {{"--from", "huge.png", "-o", "a.png"},                            2, "'huge.png' holds a damaged record of its picture: its window line '-1.6 9e+299 -1.2 2.4' is outside the dialogue's limits", ""},
    {{"--from", "below.png", "-o", "a.png"},                           2, "its window line '-1.6 -8.8e+59 -1.2 2.4' is outside the dialogue's limits", ""},
    {{"--from", "corner.png", "-o", "a.png"},                          2, "its window line '-9 3.2 -1.2 2.4' is outside the dialogue's limits", ""},
    {{"--from", "plus.png", "-o", "a.png"},                            2, "its window line '+0.5 3.2 -1.2 2.4' cannot be read", ""},
    {{"--from", "trailing.png", "-o", "a.png"},                        2, "its window line '-1.60 3.2 -1.2 2.4' cannot be read", ""},
    {{"--from", "leading.png", "-o", "a.png"},                         2, "its window line '-01.6 3.2 -1.2 2.4' cannot be read", ""},
    {{"--from", "upper.png", "-o", "a.png"},                           2, "its window line '-1.6 3.2E0 -1.2 2.4' cannot be read", ""},
    {{"--from", "point.png", "-o", "a.png"},                           2, "its window line '-1.6 .5 -1.2 2.4' cannot be read", ""},
    {{"--from", "zeros.png", "-o", "a.png"},                           2, "its rotation line '" + std::string(40, '0') + "17' cannot be read", ""},
    {{"--from", "pipe.png", "-o", "a.png"},                            2, "'pipe.png' is not a regular file, so not a PNG file", ""},
    {{"--from", ".", "-o", "a.png"},                                   2, "'.' is not a regular file, so not a PNG file", ""},
    {{"--from", "good.png", "--formula", "b", "-o", "a.png"},          2, "--from gives the formula, the inversion and the window: leave out --formula", ""},
    {{"--from", "good.png", "--inversion", "-o", "a.png"},             2, "leave out --inversion",                               ""},
    {{"--from", "good.png", "--window", "0", "1", "0", "1", "-o", "a.png"}, 2, "leave out --window, or zoom from it to the picture with --frames or --duration", ""},
    {{"--from", "good.png", "--zoom-to", "0", "1", "0", "1", "--frames", "3", "-o", "a.gif"}, 2, "--from gives the end of the zoom: leave out --zoom-to", ""},
    {{"--from", "good.png", "-o", "a.mp4"},                            2, "an MP4 file is a zoom film: add --frames or --duration to zoom to --from's picture", ""},
    {{"--from", "good.png", "-o", "good.png"},                         2, "'good.png' exists; --force replaces it",                ""},
    {{"--from"},                                                       2, "--from needs a PNG file that vortalis or vortalis-render made",   ""},
  };
  // clang-format on
  std::vector<std::string> fixtures = listing(".");
  // The fixtures stay in place from case to case, so a file that a refused run made by mistake
  // shows in the listing.
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& word : c.arguments) command += " " + word;
    SCOPED_TRACE("vortalis-render" + command);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    if (c.message.empty()) {
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
      // Here one line is asked of successful runs too. The one that warns, from deep.png, has
      // equal sides on 8x6 and so gets a single stretch warning.
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    std::vector<std::string> expected = fixtures;
    if (!c.file.empty()) expected.push_back(c.file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing("."), expected);
    // Only the file that the case was meant to make is removed, which brings the directory back to
    // the fixtures. A later case may use the same name.
    if (!c.file.empty()) fs::remove(c.file);
  }
  // After it served as the input of several runs and was named once as the output without --force,
  // the picture must still have its old bytes.
  EXPECT_EQ(read_file<Bytes>("good.png"), good);
}

// Text from a file or an argument, echoed in a message: quoted, its control
// characters escaped, cut to about a line. The terminal never gets a
// control sequence from a picture or a name, nor a screenful of text.
TEST_F(Render, OutsideTextInAMessageIsQuotedEscapedAndCut) {
  ASSERT_EQ(run({"--formula", "c", "--size", "8x6", "-o", "good.png"}).status, 0);
  const Bytes good = read_file<Bytes>("good.png");
  const std::string record = png_text(read_png("good.png"), "Description");
  // "formula: " has 9 characters, so the cut falls just after the space, and all up to the line
  // break is replaced. The new text must hold no line break itself, or it would add a line to the
  // record.
  const auto with_formula = [&](const std::string& line) {
    const size_t at = record.find("formula: ") + 9;
    return with_description(good,
                            record.substr(0, at) + line + record.substr(record.find('\n', at)));
  };
  // To a terminal these bytes mean: set the window title, then clear the screen. The message has
  // to show them as visible text, "\x1b" as four characters.
  write_file("title.png", with_formula("\x1b]0;TITLE\x07\x1b[2J"));
  write_file("long.png", with_formula(std::string(100'000, 'x')));
  // 80 characters are kept and three dots stand for the rest, inside the quotes.
  const std::string cut = "'" + std::string(80, 'x') + "...'";
  // The byte \x9b and the text "2J" are separate literals because a hexadecimal escape takes in
  // all hexadecimal digits that follow it, and the 2 would become part of it. Alone and as the
  // UTF-8 pair \xc2\x9b it is a control character and must be escaped, while the two bytes of the
  // é in café are a letter and stay.
  const struct {
    // The longest argument, 128,000 characters, stays below the 131,072 bytes that Linux allows
    // for a single one. A longer one would make execve fail, and the run would end with 127.
    std::vector<std::string> arguments;
    std::string shown;  // a part of the message
  } echoes[] = {
      {{"--from", "title.png", "-o", "a.png"},
       "its formula line '\\x1b]0;TITLE\\x07\\x1b[2J' cannot be read"},
      {{"--from", "long.png", "-o", "a.png"}, "its formula line " + cut + " cannot be read"},
      {{"--formula", std::string(128'000, 'x'), "-o", "a.png"}, "unknown formula " + cut},
      {{"--formula", "a", "--size", std::string(128'000, 'x'), "-o", "a.png"},
       "malformed size " + cut},
      {{"--formula", "a", "-o", "\x1b[2J.jpg"}, "cannot tell the format of '\\x1b[2J.jpg'"},
      {{"--from", "a\nb\tc\\d'e.png", "-o", "a.png"}, "cannot read 'a\\nb\\tc\\\\d\\'e.png'"},
      {{"--formula", "a", "--rotate",
        "\x9b"
        "2J",
        "-o", "a.png"},
       "malformed number '\\x9b2J'"},
      {{"--formula", "a", "--rotate",
        "\xc2\x9b"
        "2J",
        "-o", "a.png"},
       "malformed number '\\xc2\\x9b2J'"},
      {{"--from", "caf\xc3\xa9.png", "-o", "a.png"}, "cannot read 'caf\xc3\xa9.png'"},
  };
  for (const auto& echo : echoes) {
    SCOPED_TRACE(echo.shown);
    const Outcome outcome = run(echo.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(echo.shown), std::string::npos) << outcome.err;
    // A bound on the whole message: 80 characters of quoted text leave plenty of room for the
    // words around it, while an uncut argument of 128,000 could not pass.
    EXPECT_LT(outcome.err.size(), 200u);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    // Stops before the last character, which is the line break. Written as k + 1 < size, it also
    // copes with an empty text, where size - 1 would wrap around. The cast is needed because char
    // may be signed: the bytes of an é would be negative and count as below 0x20.
    for (size_t k = 0; k + 1 < outcome.err.size(); ++k)
      EXPECT_TRUE(uint8_t(outcome.err[k]) >= 0x20 && outcome.err[k] != 0x7f)
          << k << ": " << outcome.err;
  }
}

TEST_F(Render, AGifIsTheProgramsGif87aWithThePixelsAndColours) {
  // One picture with a rotation and one without, the second with odd sides so that its rows do not
  // end on a round number of bytes.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--formula", "b", "--size", "80x60", "--rotate", "5", "-o",
                                 "p.gif"},
        std::vector<std::string>{"--formula", "o", "--inversion", "--scheme", "level", "--size",
                                 "333x77", "-o", "p.gif"}}) {
    ASSERT_EQ(run(arguments).status, 0);
    const GifFile gif = read_gif("p.gif");
    ASSERT_TRUE(gif.read);
    // A still picture needs none of the extension blocks that came with GIF89a, the version that
    // the animation in the next test declares.
    EXPECT_EQ(gif.signature, "GIF87a");
    // Ends the test when there is no frame, since the checks below index the first one.
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_FALSE(gif.frames[0].local);
    // Index 5 is "5", the value of --rotate, in the first command line, and "--size" in the
    // second, which has no rotation and so is given offset 0.
    EXPECT_EQ(gif.frames[0].colors, rotated_table(arguments[5] == "5" ? 5 : 0));
    EXPECT_EQ(gif.frames[0].pixels, expected_pixels(arguments));
    fs::remove("p.gif");
  }
}

TEST_F(Render, TheCycleIsALoopingAnimationOneRotationStepAFrame) {
  const std::vector<std::string> arguments = {"--formula", "w",       "--size", "50x40", "--rotate",
                                              "252",       "--cycle", "5",      "-o",    "w.gif"};
  ASSERT_EQ(run(arguments).status, 0);
  const GifFile gif = read_gif("w.gif");
  ASSERT_TRUE(gif.read);
  // Delays, looping and comments are all extension blocks, which only the later version of the
  // format has.
  EXPECT_EQ(gif.signature, "GIF89a");
  EXPECT_EQ(gif.width, 50);
  EXPECT_EQ(gif.height, 40);
  EXPECT_TRUE(gif.loops);
  EXPECT_NE(gif.comment.find("rotation: 252\n"), std::string::npos) << gif.comment;
  // Drawn once, because the cycling changes the colours and not the pixels: the five frames are
  // compared with the same picture.
  const Bytes pixels = expected_pixels(arguments);
  ASSERT_EQ(gif.frames.size(), 5u);
  const int offsets[] = {252, 253, 254, 0, 1};  // the offset wraps at 255, as the cycling's does
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // Each frame brings its own colour table, since that table is the one thing in which the
    // frames differ.
    EXPECT_TRUE(gif.frames[k].local);
    EXPECT_EQ(gif.frames[k].colors, rotated_table(offsets[k]));
    // In hundredths of a second, so a frame stands for 100 ms.
    EXPECT_EQ(gif.frames[k].delay_cs, 10);
    EXPECT_EQ(gif.frames[k].pixels, pixels);
  }
  // One step moves every colour of the ring to the next lower entry.
  const Bytes& first = gif.frames[0].colors;
  const Bytes& second = gif.frames[1].colors;
  // Traced for entry 4: with offset 252 it shows 256 - 255 = 1 in the first frame, and with offset
  // 253 entry 3 shows 256 - 255 = 1 in the second. The loop starts at 2, as entry 1 has no lower
  // neighbour in the ring and entry 0 does not take part.
  for (int z = 2; z < 256; ++z)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(second[size_t(3 * (z - 1) + k)], first[size_t(3 * z + k)]);
  // The ring closes: entry 1 of the first frame shows 1 + 252 = 253, and entry 255 of the second
  // shows 255 + 253 - 255 = 253.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(second[size_t(3 * 255 + k)], first[size_t(3 + k)]);
}

// ---- Existing files, failures, interruptions -------------------------------------------------

TEST_F(Render, ForceReplacesOnlyWithAWholeFileAndLeavesNothingElse) {
  write_file("old.png", "an older picture");
  // Without --force an existing file stops the run, and its 16 bytes must be unchanged afterwards.
  EXPECT_EQ(run({"--formula", "d", "--size", "64x48", "-o", "old.png"}).status, 2);
  EXPECT_EQ(read_file("old.png").size(), 16u);

  EXPECT_EQ(run({"--formula", "d", "--size", "64x48", "--force", "-o", "old.png"}).status, 0);
  EXPECT_EQ(read_png("old.png").pixels,
            expected_pixels({"--formula", "d", "--size", "64x48", "-o", "x.png"}));
  // No hidden directory, lock file or second name remains beside the replaced file.
  EXPECT_EQ(listing(scratch.path()), std::vector<std::string>{"old.png"});

  // --force on a file that is not there yet simply makes it, as a new file
  // is made: mode 0666 less the umask.
  EXPECT_EQ(run({"--formula", "d", "--size", "64x48", "--force", "-o", "new.gif"}).status, 0);
  EXPECT_EQ(listing(scratch.path()), (std::vector<std::string>{"new.gif", "old.png"}));
  // The run inherits this process's umask, so with a umask of 022 the file must have mode 0644. A
  // temporary file's narrower mode must not be left on it.
  EXPECT_EQ(fs::status("new.gif").permissions(), fs::perms(0666 & ~current_umask()));
}

// An old file and what its replacement must be like. The kept values equal the old ones where the
// old file belongs to the user who runs the program and that user may give the group; the cases
// added for root show where they differ.
struct Replaced {
  // Names the case in the trace of a failure.
  const char* what;
  mode_t mode;
  uid_t owner;       // of the old file
  gid_t group;       // of the old file
  mode_t kept_mode;  // of the new one
  gid_t kept_group;  // of the new one
  bool as_nobody;    // run as nobody (when this is root)
};

TEST_F(Render, ForceKeepsTheModeAndGroupOfAReplacedFileOnlyWhereTheUserOwnsIt) {
  if (const std::string why = why_nobody_cannot_run(); !why.empty()) GTEST_SKIP() << why;
  // A replacement is made beside the old file and takes its name, so the user who runs the program
  // needs write permission on the directory itself.
  give_to_nobody(scratch.path());
  const bool root = geteuid() == 0;
  // Unprivileged, the runner is nobody as root and the user otherwise.
  const uid_t user = root ? nobody : geteuid();
  const gid_t own = root ? nobody : getegid();
  std::vector<Replaced> cases = {
      {"private, own group", 0600, user, own, 0600, own, true},
      {"group-readable, own group", 0640, user, own, 0640, own, true},
  };
  // These cases need files owned by others, and only root can make those with chown.
  if (root) {
    // Root may give any group; nobody may not give root's.
    cases.push_back({"as root, another group", 0604, 0, 4242, 0604, 4242, false});
    // start() drops the extra groups and changes the user, so the run is not in group 0 and cannot
    // give it. The mode is still kept, since the file is the runner's own, and the new file has
    // the runner's group.
    cases.push_back({"a group the user is not in", 0640, nobody, 0, 0640, nobody, true});
    // A file that someone else planted passes on neither: the new one is
    // made as any new file.
    cases.push_back({"another user's, writable by all", 0666, nobody, nobody,
                     mode_t(0666 & ~current_umask()), 0, false});
  }
  for (const Replaced& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case by this process, and then given the owner, group and mode of the
    // case.
    write_file("old.png", "an older picture");
    ASSERT_EQ(chown("old.png", c.owner, c.group), 0);
    ASSERT_EQ(chmod("old.png", c.mode), 0);
    const Outcome outcome = run({"--formula", "d", "--size", "16x8", "--force", "-o", "old.png"},
                                {.as_nobody = c.as_nobody});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    struct stat made;
    ASSERT_EQ(stat("old.png", &made), 0);
    // The mask drops the bits that tell the type of the file and leaves the permissions with the
    // set-user, set-group and sticky bits, so an extra one of those fails the test.
    EXPECT_EQ(made.st_mode & 07777, c.kept_mode);
    EXPECT_EQ(made.st_gid, c.kept_group);
    EXPECT_TRUE(read_png("old.png").read);
    // Applies to the runs as nobody too: they must be able to clean up after themselves in the
    // directory given to them.
    EXPECT_EQ(listing(scratch.path()), std::vector<std::string>{"old.png"});
    fs::remove("old.png");
  }
}

TEST_F(Render, ANameAsLongAsTheFileSystemTakesIsWritten) {
  const std::string name = std::string(251, 'n') + ".png";  // 255 bytes, the most
  // The order matters: the first pass makes the file and the second, with --force, replaces it. A
  // hidden name made by adding to the output's own would be longer than the 255 bytes allowed, so
  // both ways have to do without that.
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "new");
    std::vector<std::string> arguments = {"--formula", "a", "--size", "8x8", "-o", name};
    if (force) arguments.push_back("--force");
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(listing(scratch.path()), std::vector<std::string>{name});
  }
}

TEST_F(Render, AFailedWriteLeavesNoFileAndTheOldOneWhole) {
  // 600 x 400 of noise-like level colours: far more than 4096 bytes.
  const std::vector<std::string> picture = {"--formula",   "n",      "--scheme", "level",
                                            "--inversion", "--size", "600x400"};
  for (const char* name : {"big.png", "big.gif"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> arguments = picture;
    arguments.insert(arguments.end(), {"-o", name});
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends a process unless it is ignored or
    // handled. The exit status 1 and the message show that the program sees a failed write instead
    // and can clean up. Standard error is a pipe, which the limit does not touch.
    Outcome outcome = run(arguments, {.file_size = 4096});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "vortalis-render: cannot write '" + std::string(name) + "': File too large\n");
    EXPECT_TRUE(listing(scratch.path()).empty());

    // The same failure once more with an older file there. It must survive whole, which it could
    // not if the program wrote into the named file itself.
    write_file(name, "an older picture");
    arguments.push_back("--force");
    outcome = run(arguments, {.file_size = 4096});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(listing(scratch.path()), std::vector<std::string>{name});
    // Sixteen bytes again, the length of "an older picture": the file was neither cut short nor
    // partly overwritten.
    EXPECT_EQ(read_file(name).size(), 16u);
    fs::remove(name);
  }
  // The animation reads its frames back from the file: a limit in the
  // middle of them fails the same way.
  const Outcome cycling = run({"--formula", "a", "--size", "64x48", "--cycle", "50", "-o", "c.gif"},
                              {.file_size = 60000});
  // Unlike above, the failure may come when part of the frames is already complete. Those must not
  // be left as a shorter animation.
  EXPECT_EQ(cycling.status, 1);
  EXPECT_TRUE(listing(scratch.path()).empty());
}

TEST_F(Render, AFullDiskIsReportedAndLeavesNothing) {
  for (const char* name : {"big.png", "big.gif"}) {
    SCOPED_TRACE(name);
    // The disk has 64 * 1024 = 65,536 bytes, against 1600 * 1200 = 1,920,000 pixels to be stored.
    // The run happens in a child with a mount of its own, and what it wrote and left is reported
    // back from there.
    const SmallDisk disk = run_on_small_disk(
        {"--formula", "n", "--scheme", "level", "--inversion", "--size", "1600x1200", "-o", name},
        64 << 10);
    // Mounting takes root and a mount namespace, which many places where tests run do not offer.
    // The test is then skipped with the reason and not failed.
    if (!disk.made) GTEST_SKIP() << "no small disk to fill: " << disk.why;
    EXPECT_EQ(disk.outcome.status, 1);
    EXPECT_EQ(disk.outcome.err, "vortalis-render: cannot write '" + std::string(name) +
                                    "': No space left on device\n");
    // The listing is taken on the small disk before it goes. The first name is printed only when
    // the check fails, and then there is one.
    EXPECT_TRUE(disk.left.empty()) << disk.left.front();
  }
}

// A run that renders for a while (a tenth of a second as released, some
// seconds under the sanitizers), returned stopped (SIGSTOP) as soon as it
// has made its output, so that the test acts while the picture is made.
Child start_stopped(const Conditions& conditions = {}) {
  // One thread keeps the picture slow enough to be caught in the making, and -q keeps the progress
  // bar out of standard error, which the callers compare as a whole.
  Child child =
      start({"--formula", "a", "--size", "4096x2048", "--threads", "1", "-q", "-o", "slow.png"},
            conditions);
  // Recorded as a failure without leaving the function, as an ASSERT cannot be used in a function
  // that returns a value. The child is then returned all the same, so that the caller can still
  // end it.
  if (!wait_for_output(child)) ADD_FAILURE() << "no output was made within 5 s";
  // SIGSTOP cannot be caught or ignored, so the run stands still from here. The caller has to send
  // SIGCONT or SIGKILL before finish(), which would otherwise wait for a stopped process until its
  // time limit.
  kill(child.pid, SIGSTOP);
  return child;
}

TEST_F(Render, TheNameStandsOnlyForAWholeFile) {
  Child child = start_stopped();
  // Killed outright, it can remove nothing; the name is still free, and
  // nothing but a hidden entry can be left.
  kill(child.pid, SIGKILL);
  // finish() reports a run ended by a signal as 128 plus its number, so 128 + 9 = 137 here.
  EXPECT_EQ(finish(child).status, 128 + SIGKILL);
  EXPECT_FALSE(fs::exists("slow.png"));
  for (const std::string& name : listing(scratch.path())) EXPECT_TRUE(is_hidden(name)) << name;
}

TEST_F(Render, AFileThatTakesTheNameMeanwhileIsLeftAsItIs) {
  Child child = start_stopped();
  // The name was free when the run started, so its first check passed. The file appears while the
  // run is stopped, and only the step that names the finished picture can still notice it.
  write_file("slow.png", "someone else's");
  kill(child.pid, SIGCONT);
  const Outcome outcome = finish(child);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "vortalis-render: 'slow.png' was made by someone else meanwhile; it is left as it is "
            "(--force replaces it)\n");
  // The run must have removed what it was writing, although it could not give it its name.
  EXPECT_EQ(listing(scratch.path()), std::vector<std::string>{"slow.png"});
  // The 14 bytes of "someone else's", so the other file was not touched.
  EXPECT_EQ(read_file("slow.png").size(), 14u);
}

TEST_F(Render, HiddenNamesAllTakenMeanwhileAreNamedInTheFailure) {
  // Only a replacement goes through a hidden name here, so there has to be an older file and
  // --force.
  write_file("slow.png", "an older picture");
  Child child = start({"--formula", "a", "--size", "4096x2048", "--threads", "1", "-q", "--force",
                       "-o", "slow.png"});
  ASSERT_TRUE(wait_for_output(child));
  // Stopped now because the names to be taken contain the process number, which is not known
  // before the start, and must be taken before the run needs one.
  kill(child.pid, SIGSTOP);
  // Every hidden name that the run would take to replace the file.
  const std::string taken = ".vortalis-render-" + std::to_string(child.pid) + "-";
  // Takes the numbers 0 to 99. Directories serve as well as files, since all that counts is that
  // the name exists.
  for (int k = 0; k < 100; ++k) fs::create_directory(taken + std::to_string(k));
  kill(child.pid, SIGCONT);
  // With no name left the run must give up and say so, and not go on looking for a number beyond
  // 99.
  const Outcome outcome = finish(child);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vortalis-render: cannot name 'slow.png': the hidden names beside it, '" +
                             taken + "0' and the 99 after it, are all taken\n");
  EXPECT_EQ(read_file("slow.png"), "an older picture");
}

TEST_F(Render, ADirectoryThatLosesItsWritePermissionMeanwhileIsReportedAndLeftClean) {
  // Root may write into a directory whatever its mode, so this failure can only be seen by an
  // ordinary user.
  if (const std::string why = why_nobody_cannot_run(); !why.empty()) GTEST_SKIP() << why;
  give_to_nobody(scratch.path());
  Child child = start_stopped({.as_nobody = true});
  // Done while the run is stopped: it has already opened its output in the directory, and finds
  // the permission gone only when it comes to name the file.
  ASSERT_EQ(chmod(scratch.path().c_str(), 0555), 0);
  kill(child.pid, SIGCONT);
  const Outcome outcome = finish(child);
  // Given back before the results are checked. Without write permission an ordinary user could not
  // remove what is in the directory, neither the lock file nor the directory's contents at the end
  // of the test.
  ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vortalis-render: cannot name 'slow.png': Permission denied\n");
  // A lock file may be left, since removing a file also takes write permission on its directory.
  // The picture itself must be gone.
  EXPECT_TRUE(without_locks(listing(scratch.path())).empty());
}

// Ends a run with `signal` once it has begun to render; the status it
// ended with.
int interrupt(Child child, int signal) {
  if (!wait_for_output(child)) ADD_FAILURE() << "no output was made within 5 s";
  // The output exists before the first pixel is drawn. The tenth of a second more lets the signal
  // arrive while the picture is being computed.
  usleep(100'000);
  kill(child.pid, signal);
  // A run that ignored the signal would go on for minutes.
  auto ended = [&] {
    // WNOWAIT leaves the ended child to be reaped by finish(), whose waitpid would otherwise have
    // no child to wait for. With WNOHANG the call also returns 0 when nothing has ended, and then
    // leaves the process number at 0, which is why the struct starts as zeros.
    siginfo_t info{};
    return waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid != 0;
  };
  int waited = 0;
  // Looks every 10 ms, 1000 times at most, so for about 10 seconds.
  for (; waited < 1000 && !ended(); ++waited) usleep(10'000);
  // Reached only by a run that did not react. It then ends with 128 + 9 = 137, which differs from
  // the status the caller expects for its signal, and the test fails instead of hanging.
  if (waited == 1000) kill(child.pid, SIGKILL);
  return finish(child).status;
}

TEST_F(Render, AnInterruptedRunLeavesNoFile) {
  // SIGKILL is left out, as no program can clean up after it; the test with the stopped run covers
  // that.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    for (bool force : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (force ? " --force" : ""));
      if (force) write_file("slow.png", "an older picture");
      // 16384 * 16384 is 268,435,456 pixels on a single thread, so the run cannot be done before
      // the signal reaches it.
      std::vector<std::string> arguments = {"--formula", "g",  "--size", "16384x16384", "--threads",
                                            "1",         "-q", "-o",     "slow.png"};
      if (force) arguments.push_back("--force");
      // The status is 128 plus the signal, for example 130 for SIGINT. finish() gives the same
      // number whether the run died of the signal or exited with that status, so either is
      // accepted.
      EXPECT_EQ(interrupt(start(arguments), signal), 128 + signal);
      if (force) {
        EXPECT_EQ(listing(scratch.path()), std::vector<std::string>{"slow.png"});
        // With --force the older file is still whole, since it would only have been replaced at
        // the very end.
        EXPECT_EQ(read_file("slow.png").size(), 16u);
        fs::remove("slow.png");
      } else {
        EXPECT_TRUE(listing(scratch.path()).empty());
      }
    }
  }
}

// ---- A file in a private directory, where the file system has no anonymous files ------

TEST_F(Render, APrivateDirectoryNamesTheFileAsAnAnonymousFileDoes) {
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "new");
    // 251 letters and ".gif" are 255 bytes, so the name of the private directory cannot be made by
    // adding to this one.
    const std::string name = std::string(251, 'p') + ".gif";
    if (force) {
      write_file(name, "an older picture");
      // A mode that a new file would not have by itself, so that keeping it can be told from
      // making the file anew.
      ASSERT_EQ(chmod(name.c_str(), 0604), 0);
    }
    // The last argument asks for the private directory outright, so this way is tested also on
    // file systems that have anonymous files.
    Result<std::unique_ptr<OutputFile>> file =
        OutputFile::create(name, force, Temporary::private_directory);
    ASSERT_TRUE(file) << file.problem().text;
    (*file)->write("GIF87a", 6);
    // Beside the target, hidden, while it is written.
    const std::vector<std::string> during = listing(scratch.path());
    // Counts hidden directories only; the lock file is hidden as well but is not one of them.
    EXPECT_EQ(std::count_if(during.begin(), during.end(), is_hidden_directory), 1);
    const Result<> finished = (*file)->finish();
    ASSERT_TRUE(finished) << finished.problem().text;
    // Looked at while the OutputFile still exists, so it is finish() that must have removed the
    // directory and the lock, not the destructor.
    EXPECT_EQ(listing(scratch.path()), std::vector<std::string>{name});
    EXPECT_EQ(read_file(name), "GIF87a");
    // A replaced file keeps its 0604; a new one gets 0666 less the umask, and not the narrower
    // mode that a private file may have had while it was written.
    EXPECT_EQ(fs::status(name).permissions(), fs::perms(force ? 0604 : 0666 & ~current_umask()));
  }
}

TEST_F(Render, WhatAKilledRunLeftIsRemovedByTheNextOneWithOneLine) {
  // This process's own private directory, of a file still being written.
  Result<std::unique_ptr<OutputFile>> mine =
      OutputFile::create("mine.png", false, Temporary::private_directory);
  // Stays alive to the end of the test, and so holds its directory and its lock while the other
  // run looks for things to remove.
  ASSERT_TRUE(mine) << mine.problem().text;
  // A run that dies with its private directory there.
  const pid_t child = fork();
  if (child == 0) {
    Result<std::unique_ptr<OutputFile>> file =
        OutputFile::create("lost.png", false, Temporary::private_directory);
    if (file) (*file)->write("half a picture", 14);
    // _exit runs no destructors. That is what leaves the child's directory behind as a killed run
    // would. It also keeps the child from destroying its copies of `mine` and `scratch`, which
    // would delete the files of this process.
    _exit(file ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(status, 0);
  std::string left;
  // The hidden name contains the number of the process that made it, which tells the dead child's
  // directory from the one this process holds.
  for (const std::string& name : listing(scratch.path()))
    if (name.rfind(".vortalis-render-" + std::to_string(child) + "-", 0) == 0) left = name;
  ASSERT_FALSE(left.empty());

  const Outcome outcome = run({"--formula", "a", "--size", "8x8", "-o", "next.png"});
  EXPECT_EQ(outcome.status, 0);
  // The whole of standard error is compared, so the run must report the one directory it removed
  // and say nothing of the one still in use.
  EXPECT_EQ(outcome.err, "vortalis-render: removed '" + left + "', left by a run that ended\n");
  // What a run that goes on holds is left alone: its hidden directory and
  // its lock.
  const std::vector<std::string> now = listing(scratch.path());
  // One of each remains, and both belong to `mine`. The run's own lock, the one of next.png, must
  // be gone by now.
  EXPECT_EQ(std::count_if(now.begin(), now.end(), is_hidden_directory), 1);
  EXPECT_EQ(std::count_if(now.begin(), now.end(), is_lock_file), 1);
  EXPECT_FALSE(fs::exists(left));
}

// What a run writes to standard error when that is a terminal.
std::string on_terminal(const std::vector<std::string>& arguments, int& status) {
  int terminal = -1, far = -1;
  // Makes a pair of connected ends: what the program writes to `far`, which it sees as a terminal,
  // is read here from `terminal`.
  if (openpty(&terminal, &far, nullptr, nullptr, nullptr) != 0) std::abort();
  std::vector<std::string> words = {VORTALIS_RENDER};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only standard error becomes the terminal. Standard input and output remain those of this
    // test.
    dup2(far, 2);
    close(terminal);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // This process must give up its own copy of the far end. The reading below ends when the last
  // one is closed, which would not happen while it was held here.
  close(far);
  std::string text;
  char buffer[4096];
  // When the far end is closed, Linux makes this read fail with an error instead of returning 0,
  // so the loop takes anything not above zero as the end. It reads before waiting for the child,
  // which could otherwise block on a full terminal buffer.
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(terminal);
  int wait = 0;
  waitpid(pid, &wait, 0);
  // Unlike finish(), this gives -1 for any run that a signal ended, as the callers only ask for 0.
  status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return text;
}

TEST_F(Render, OnATerminalABarShowsEachPhaseAndIsErasedAtTheEnd) {
  int status = -1;
  const std::string text =
      on_terminal({"--formula", "a", "--size", "320x200", "-o", "a.png"}, status);
  EXPECT_EQ(status, 0);
  // The carriage return in front shows that the bar is drawn over the line already there and does
  // not start a new one.
  EXPECT_NE(text.find("\rrender  ["), std::string::npos) << text;
  EXPECT_NE(text.find("\rencode  ["), std::string::npos) << text;
  // The last thing written blanks the line and returns to its start.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.back(), '\r');
  // Looks for the carriage return before the last one and asks that only spaces stand between
  // them. In "\rabc\r   \r" that is position 4, the search starts at 5, and the first character
  // that is not a space is the last, at 8.
  EXPECT_EQ(text.find_first_not_of(' ', text.rfind('\r', text.size() - 2) + 1), text.size() - 1);

  // With --quiet there must be nothing at all, not even the blanking of a line.
  EXPECT_EQ(on_terminal({"--formula", "a", "--size", "320x200", "--quiet", "-o", "b.png"}, status),
            "");
  EXPECT_EQ(status, 0);
}

TEST_F(Render, OnATerminalAFilmsBarCountsFramesWithTheirRateAndTimeLeft) {
  int status = -1;
  const std::string text =
      on_terminal({"--formula", "a", "--zoom-to", "-0.7945", "0.0016", "-0.00045", "0.0012",
                   "--frames", "200", "--size", "320x240", "-o", "z.mp4"},
                  status);
  EXPECT_EQ(status, 0);
  // The names of the phases are padded to the same width, "film" with four spaces and "render"
  // with two, so that their bars start in the same column.
  EXPECT_NE(text.find("\rfilm    ["), std::string::npos) << text;
  EXPECT_NE(text.find(" frames/s  "), std::string::npos) << text;
  EXPECT_NE(text.find(" left"), std::string::npos) << text;
  // Ends at the start of the line, so that the next prompt is written over it and not behind it.
  EXPECT_EQ(text.back(), '\r');
}

TEST(Progress, TheLineTellsShareSpeedAndTimeLeft) {
  char line[512];
  // 2.5 of 10 million is 25%, so 10 of the 40 places are filled. 2.5 million in 2 s is 1.25 Mpx/s,
  // printed as 1.2, and the remaining 7.5 million take 7.5 / 1.25 = 6 s. The 79 is the width that
  // the line may take.
  progress_line(line, 79, "render", "px", 2'500'000, 10'000'000, 2.0);
  EXPECT_STREQ(line,
               "render  [##########------------------------------]  25%  1.2 Mpx/s  0:06 left");
  // With nothing done and no time gone there is no speed to work from. The speed is left out and
  // the time left shown as dashes, not computed by dividing by zero.
  progress_line(line, 79, "frames", "frames", 0, 255, 0.0);
  EXPECT_STREQ(line, "frames  [----------------------------------------]   0%    --:-- left");
  // The end of a phase that took more than two hours: the share must reach 100%.
  progress_line(line, 79, "encode", "px", 1, 1, 7300.0);
  EXPECT_NE(std::string(line).find("100%"), std::string::npos);
  // A narrow terminal drops the bar before the figures.
  progress_line(line, 40, "render", "px", 50, 100, 3600.0);
  // 50 units in 3600 s are 0.014 px/s, printed as 0.0. The time left is worked out from the
  // unrounded speed: the other 50 take another 3600 s, which is 1:00:00.
  EXPECT_STREQ(line, "render    50%  0.0 px/s  1:00:00 left");
}

// run() gives the program pipes, so its standard error is no terminal. Neither -q nor --window is
// given: the silence comes from the pipe alone, and a default window is widened to 1280x1024
// without a warning.
TEST_F(Render, NoProgressWhenStandardErrorIsNoTerminal) {
  const Outcome outcome = run({"--formula", "a", "--size", "1280x1024", "-o", "a.png"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
}

}  // namespace
