// The command line, read into OPTIONS.
//
// Numbers are read strictly: an integer is digits only, a window value is a
// decimal number (sign, digits, point, exponent) read to its end by strtod
// in the C locale, as the dialogue reads what is typed; "inf", "nan" and hex
// forms are refused. Nothing is half-read: "640x480px" or "3.2.1" is a
// mistake, not 640 x 480 or 3.2.
#include "cli/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "display/palette.h"
#include "core/catalogue.h"
#include "core/state.h"

const char usage[] =
    "Usage: vortalis-render [options] -o FILE\n"
    "Renders one of the 24 Newton's-method fractals of vortalis into a PNG or GIF\n"
    "file, with no window and no dialogue.\n"
    "\n"
    "  --formula LETTER   the formula, a to x, as in the fractal type menu (required)\n"
    "  --scheme NAME      standard (the default) or level (level decomposition)\n"
    "  --inversion        move each point by the inversion mapping first\n"
    "  --window XCORNER XSIDE YCORNER YSIDE\n"
    "                     the plane window, in the dialogue's order: the real part\n"
    "                     at the left edge, the width, the imaginary part at the top\n"
    "                     edge, the height; the formula group's default when left\n"
    "                     out. The dialogue's limits apply (|XCORNER| <= 8,\n"
    "                     |XSIDE| <= 16, |YCORNER| <= 6, |YSIDE| <= 12), with a warning\n"
    "                     for each value they change\n"
    "  --size WxH         picture size in pixels, each side 1 to 16384 (640x480)\n"
    "  --rotate N         colours as colour cycling shows them after N steps, 0 to 254\n"
    "                     (0, the palette as loaded)\n"
    "  --cycle FRAMES     write the colour cycling as a looping animated GIF of FRAMES\n"
    "                     frames (1 to 255) of 100 ms each, from the --rotate offset on\n"
    "  --threads N        threads that compute the picture (default: one per core);\n"
    "                     the pixels do not depend on it\n"
    "  -o, --output FILE  the file to write; FILE.png is an 8-bit indexed PNG,\n"
    "                     FILE.gif a GIF87a file as vortalis saves it (GIF89a with\n"
    "                     --cycle)\n"
    "  --force            replace FILE if it exists (otherwise it is never touched)\n"
    "  -q, --quiet        no progress bar (it is shown only on a terminal anyway)\n"
    "  -h, --help         show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Examples:\n"
    "  vortalis-render --formula a -o third.png\n"
    "  vortalis-render --formula v --scheme level --size 3840x2160 -o wallpaper.png\n"
    "  vortalis-render --formula h --inversion --window -6.4 12.8 -4.8 9.6 -o h.gif\n"
    "  vortalis-render --formula c --size 320x200 --cycle 255 -o cycling.gif\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be written (nothing is left\n"
    "behind), 2 a mistake on the command line or an output that may not be made.\n";

namespace {

using std::string_view;

struct READER {
  int argc;
  const char* const* argv;
  int next;  // the argument to read next
};

bool isdigits(string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole number of digits only, within low..high; false otherwise, with
// `outofrange` telling which way it failed.
bool readinteger(string_view text, int low, int high, int& value, bool& outofrange) {
  outofrange = false;
  if (!isdigits(text)) return false;
  // Leading zeros aside, more than nine digits is out of any range here.
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 9) {
    outofrange = true;
    return false;
  }
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  if (number < low || number > high) {
    outofrange = true;
    return false;
  }
  value = number;
  return true;
}

bool readdecimal(const std::string& text, double& value) {
  if (text.empty()) return false;
  for (char c : text)
    if (std::strchr("0123456789+-.eE", c) == nullptr) return false;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(number)) return false;
  value = number;
  return true;
}

std::string quoted(string_view text) { return "'" + std::string(text) + "'"; }

bool endswith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t k = 0; k < n; ++k) {
    char c = text[text.size() - n + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[k]) return false;
  }
  return true;
}

struct LIMIT {
  const char* name;
  double OPTIONS::*field;
  double (*limit)(double);
  double bound;
};

const LIMIT limits[] = {
    // name       field              limit          bound
    {"XCORNER", &OPTIONS::xcorner, limit_xcorner,  8.0},
    {"XSIDE",   &OPTIONS::xside,   limit_xside,   16.0},
    {"YCORNER", &OPTIONS::ycorner, limit_ycorner,  6.0},
    {"YSIDE",   &OPTIONS::yside,   limit_yside,   12.0},
};

}  // namespace

std::string numbertext(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

COMMANDLINE readcommandline(int argc, const char* const* argv, OPTIONS& options) {
  COMMANDLINE line;
  auto fail = [&](std::string problem) {
    line.request = REQUEST::badusage;
    line.problem = std::move(problem);
    return line;
  };

  READER reader{argc, argv, 1};
  bool windowgiven = false;
  double window[4] = {};
  bool formulagiven = false;

  while (reader.next < reader.argc) {
    std::string argument = reader.argv[reader.next++];
    // --name=value is the same as --name value for the options of one value.
    std::string inlinevalue;
    bool hasinline = false;
    if (argument.rfind("--", 0) == 0) {
      const size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        inlinevalue = argument.substr(equals + 1);
        argument.resize(equals);
        hasinline = true;
      }
    }
    auto value = [&](std::string& into) {
      if (hasinline) {
        into = inlinevalue;
        hasinline = false;
        return true;
      }
      if (reader.next >= reader.argc) return false;
      into = reader.argv[reader.next++];
      return true;
    };
    auto novalue = [&] { return !hasinline; };

    std::string text;
    bool outofrange = false;
    if (argument == "-h" || argument == "--help") {
      line.request = REQUEST::help;
      return line;
    } else if (argument == "--version") {
      line.request = REQUEST::version;
      return line;
    } else if (argument == "--formula") {
      if (!value(text)) return fail("--formula needs a letter, a to x");
      if (text.size() != 1 || text[0] < 'a' || text[0] > 'x')
        return fail("unknown formula " + quoted(text) + " (a letter a to x)");
      options.choice = text[0] - 'a' + 1;
      formulagiven = true;
    } else if (argument == "--scheme") {
      if (!value(text)) return fail("--scheme needs a name, standard or level");
      if (text == "standard")
        options.colorflag = 1;
      else if (text == "level")
        options.colorflag = 2;
      else
        return fail("unknown colour scheme " + quoted(text) + " (standard or level)");
    } else if (argument == "--inversion") {
      if (!novalue()) return fail("--inversion takes no value");
      options.invflag = 1;
    } else if (argument == "--window") {
      if (hasinline) return fail("--window takes its four numbers as separate arguments");
      for (int k = 0; k < 4; ++k) {
        if (reader.next >= reader.argc)
          return fail("--window needs four numbers: XCORNER XSIDE YCORNER YSIDE");
        const std::string number = reader.argv[reader.next++];
        if (!readdecimal(number, window[k]))
          return fail("malformed number " + quoted(number) + " for " + limits[k].name + " in --window");
      }
      windowgiven = true;
    } else if (argument == "--size") {
      if (!value(text)) return fail("--size needs WIDTHxHEIGHT, e.g. 1920x1080");
      const size_t x = text.find('x');
      if (x == std::string::npos || !isdigits(string_view(text).substr(0, x)) ||
          !isdigits(string_view(text).substr(x + 1)))
        return fail("malformed size " + quoted(text) + " (WIDTHxHEIGHT, e.g. 1920x1080)");
      int width = 0, height = 0;
      bool widthout = false, heightout = false;
      const bool widthok = readinteger(string_view(text).substr(0, x), 1, largestside, width, widthout);
      const bool heightok = readinteger(string_view(text).substr(x + 1), 1, largestside, height, heightout);
      if (!widthok || !heightok)
        return fail("size " + text + " out of range: each side is 1 to " + std::to_string(largestside) +
                    " pixels");
      options.width = width;
      options.height = height;
    } else if (argument == "--rotate") {
      if (!value(text)) return fail("--rotate needs a number, 0 to 254");
      if (!readinteger(text, 0, rotations - 1, options.rotate, outofrange))
        return fail(outofrange ? "--rotate " + text + " out of range (0 to 254)"
                               : "malformed number " + quoted(text) + " for --rotate (0 to 254)");
    } else if (argument == "--cycle") {
      if (!value(text)) return fail("--cycle needs a number of frames, 1 to 255");
      if (!readinteger(text, 1, largestcycle, options.cycle, outofrange))
        return fail(outofrange ? "--cycle " + text + " out of range (1 to 255 frames)"
                               : "malformed number " + quoted(text) + " for --cycle (1 to 255)");
    } else if (argument == "--threads") {
      if (!value(text)) return fail("--threads needs a number, 1 to 1024");
      if (!readinteger(text, 1, mostthreads, options.threads, outofrange))
        return fail(outofrange ? "--threads " + text + " out of range (1 to 1024)"
                               : "malformed number " + quoted(text) + " for --threads (1 to 1024)");
    } else if (argument == "-o" || argument == "--output") {
      if (!value(text) || text.empty()) return fail(argument + " needs a file name");
      options.output = text;
    } else if (argument == "--force") {
      if (!novalue()) return fail("--force takes no value");
      options.force = true;
    } else if (argument == "-q" || argument == "--quiet") {
      if (!novalue()) return fail(argument + " takes no value");
      options.quiet = true;
    } else if (argument.size() > 1 && argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9')) {
      return fail("unknown option " + quoted(argument) + " (see --help)");
    } else {
      return fail("unexpected argument " + quoted(argument) + " (see --help)");
    }
  }

  if (!formulagiven) return fail("no formula given: --formula LETTER, a to x");
  if (options.output.empty()) return fail("no output file given: -o FILE.png or -o FILE.gif");
  if (endswith(options.output, ".png"))
    options.format = FORMAT::png;
  else if (endswith(options.output, ".gif"))
    options.format = FORMAT::gif;
  else
    return fail("cannot tell the format of " + quoted(options.output) + ": the name must end in .png or .gif");
  if (options.cycle > 0 && options.format != FORMAT::gif)
    return fail("--cycle makes an animated GIF: the output name must end in .gif");

  if (!windowgiven) {
    const Window home = default_window(default_group(options.choice));
    window[0] = home.xcorner;
    window[1] = home.xside;
    window[2] = home.ycorner;
    window[3] = home.yside;
  }
  for (int k = 0; k < 4; ++k) {
    const LIMIT& limit = limits[k];
    const double limited = limit.limit(window[k]);
    if (limited != window[k])
      line.warnings.push_back(std::string(limit.name) + " " + numbertext(window[k]) + " exceeds " +
                              numbertext(limit.bound) + " in magnitude: using " + numbertext(limited));
    options.*limit.field = limited;
  }
  return line;
}

std::string remakecommand(const OPTIONS& options) {
  std::string command = "vortalis-render --formula ";
  command += static_cast<char>('a' + options.choice - 1);
  command += options.colorflag == 2 ? " --scheme level" : " --scheme standard";
  if (options.invflag != 0) command += " --inversion";
  command += " --window " + numbertext(options.xcorner) + " " + numbertext(options.xside) + " " +
             numbertext(options.ycorner) + " " + numbertext(options.yside);
  command += " --size " + std::to_string(options.width) + "x" + std::to_string(options.height);
  command += " --rotate " + std::to_string(options.rotate);
  if (options.cycle > 0) command += " --cycle " + std::to_string(options.cycle);
  return command;
}

std::string describepicture(const OPTIONS& options) {
  const Formula& f = formula(options.choice);
  std::string text = "vortalis-render " VORTALIS_VERSION "\n";
  text += std::string("formula: ") + f.letter + " (" + f.name + ")\n";
  text += options.colorflag == 2 ? "scheme: level\n" : "scheme: standard\n";
  text += options.invflag != 0 ? "inversion: on\n" : "inversion: off\n";
  text += "window: " + numbertext(options.xcorner) + " " + numbertext(options.xside) + " " +
          numbertext(options.ycorner) + " " + numbertext(options.yside) + "\n";
  text += "rotation: " + std::to_string(options.rotate) + "\n";
  text += "command: " + remakecommand(options);
  return text;
}
