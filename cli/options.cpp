// The command line, read into OPTIONS.
//
// Numbers are read strictly: an integer is digits only, a window value is a
// decimal number (sign, digits, point, exponent) read to its end by strtod
// in the C locale, as the dialogue reads what is typed; "inf", "nan" and hex
// forms are refused. Nothing is half-read: "640x480px" or "3.2.1" is a
// mistake, not 640 x 480 or 3.2.
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/stillnames.h"
#include "core/catalogue.h"
#include "display/palette.h"

const char usage[] =
    "Usage: vortalis-render [options] -o FILE\n"
    "Renders one of the 24 Newton's-method fractals of vortalis into a PNG or GIF\n"
    "file, or a zoom into one as an MP4, WebM or GIF film, with no window and no\n"
    "dialogue.\n"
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
    "Zoom films:\n"
    "  --zoom-to XCORNER XSIDE YCORNER YSIDE\n"
    "                     film a zoom from --window (or the default window) to this\n"
    "                     one, within the dialogue's limits: each side changes by the\n"
    "                     same factor from frame to frame, about the point that stays\n"
    "                     in place, and the last frame is this window exactly\n"
    "  --duration SECONDS the film's length, or\n"
    "  --frames N         its number of frames, 2 to 1000000\n"
    "  --fps N            frames a second, 1 to 120 (30); at most 50 in a GIF\n"
    "  --ease NAME        none (the default), in, out or in-out: the zoom starts\n"
    "                     slowly, ends slowly, or both\n"
    "  --crf N            the film's quality, lower is better and larger: 0 to 51 for\n"
    "                     MP4 (20), 0 to 63 for WebM (31)\n"
    "  --cycle STEPS      the colours turn STEPS steps of the colour cycling over the\n"
    "                     whole film, 1 to 65535 (255 is one whole turn)\n"
    "  -o FILE            FILE.mp4 is H.264 (yuv420p: even sides), FILE.webm VP9,\n"
    "                     FILE.gif an animated GIF89a; a name with a frame number,\n"
    "                     such as frame-%05d.png or frame-%d.gif, one picture a frame\n"
    "                     from 0 on, each the picture of --window at its frame's\n"
    "                     window (in its description). Up to 3840x2160 either way\n"
    "\n"
    "Examples:\n"
    "  vortalis-render --formula a -o third.png\n"
    "  vortalis-render --formula v --scheme level --size 3840x2160 -o wallpaper.png\n"
    "  vortalis-render --formula h --inversion --window -6.4 12.8 -4.8 9.6 -o h.gif\n"
    "  vortalis-render --formula c --size 320x200 --cycle 255 -o cycling.gif\n"
    "  vortalis-render --formula a --window -2.1333333333333333 4.2666666666666667 \\\n"
    "                  -1.2 2.4 --zoom-to -0.7945 0.0016 -0.00045 0.0009 \\\n"
    "                  --duration 10 --ease in-out --size 1920x1080 -o zoom.mp4\n"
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

// A minus sign and digits: a whole number, only out of range.
bool isnegative(string_view text) { return text.size() > 1 && text[0] == '-' && isdigits(text.substr(1)); }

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

// Whether `text` is an option rather than a value: a dash and then anything
// but what a number goes on with.
bool isoption(string_view text) {
  return text.size() > 1 && text[0] == '-' && !(text[1] >= '0' && text[1] <= '9') && text[1] != '.';
}

const char* const counted[] = {"none", "one", "two", "three"};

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

// The four numbers of --window or --zoom-to, in the limits' order.
bool readwindow(READER& reader, const std::string& option, double window[4], std::string& problem) {
  for (int k = 0; k < 4; ++k) {
    if (reader.next >= reader.argc || isoption(reader.argv[reader.next])) {
      problem = option + " takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got " + counted[k];
      return false;
    }
    const std::string number = reader.argv[reader.next++];
    if (!readdecimal(number, window[k])) {
      problem = "malformed number " + quoted(number) + " for " + limits[k].name + " in " + option;
      return false;
    }
  }
  return true;
}

Window aswindow(const double window[4]) {
  return Window{window[0], window[1], window[2], window[3]};
}

// The format an output name asks for; false when it asks for none.
bool formatof(const std::string& name, FORMAT& format) {
  const struct {
    const char* extension;
    FORMAT format;
  } formats[] = {
      {".png", FORMAT::png}, {".gif", FORMAT::gif}, {".mp4", FORMAT::mp4}, {".webm", FORMAT::webm}};
  for (const auto& known : formats)
    if (endswith(name, known.extension)) {
      format = known.format;
      return true;
    }
  return false;
}

const char* formatname(FORMAT format) {
  switch (format) {
    case FORMAT::png:
      return "PNG";
    case FORMAT::gif:
      return "GIF";
    case FORMAT::mp4:
      return "MP4";
    case FORMAT::webm:
      return "WebM";
  }
  return "";
}

const char* easename(Ease ease) {
  switch (ease) {
    case Ease::none:
      return "none";
    case Ease::in:
      return "in";
    case Ease::out:
      return "out";
    case Ease::in_out:
      return "in-out";
  }
  return "";
}

struct CRFRANGE {
  int lowest, highest, fallback;
};

CRFRANGE crfrange(FORMAT format) {
  return format == FORMAT::webm ? CRFRANGE{0, 63, 31} : CRFRANGE{0, 51, 20};
}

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
  double zoomto[4] = {};
  double duration_s = 0;
  bool framesgiven = false;
  std::string filmoption;  // the last option that only a zoom takes
  std::string crfoption;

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
      std::string problem;
      if (!readwindow(reader, argument, window, problem)) return fail(problem);
      windowgiven = true;
    } else if (argument == "--zoom-to") {
      if (hasinline) return fail("--zoom-to takes its four numbers as separate arguments");
      std::string problem;
      if (!readwindow(reader, argument, zoomto, problem)) return fail(problem);
      options.zoom = true;
    } else if (argument == "--duration") {
      if (!value(text)) return fail("--duration needs a number of seconds");
      if (!readdecimal(text, duration_s))
        return fail("malformed number " + quoted(text) + " for --duration (seconds)");
      if (!(duration_s > 0))
        return fail("--duration " + text + ": a film lasts more than 0 seconds");
      filmoption = argument;
    } else if (argument == "--frames") {
      if (!value(text)) return fail("--frames needs a number, 2 to 1000000");
      if (!readinteger(text, 2, most_frames, options.frame_count, outofrange))
        return fail(outofrange || isnegative(text)
                        ? "--frames " + text + " out of range (2 to 1000000)"
                        : "malformed number " + quoted(text) + " for --frames (2 to 1000000)");
      framesgiven = true;
      filmoption = argument;
    } else if (argument == "--fps") {
      if (!value(text)) return fail("--fps needs a number of frames a second, 1 to 120");
      if (!readinteger(text, 1, most_frames_per_second, options.frames_per_second, outofrange))
        return fail(outofrange || isnegative(text)
                        ? "--fps " + text + " out of range (1 to 120 frames a second)"
                        : "malformed number " + quoted(text) + " for --fps (1 to 120 frames a second)");
      filmoption = argument;
    } else if (argument == "--ease") {
      if (!value(text)) return fail("--ease needs a name: none, in, out or in-out");
      if (text == "none")
        options.ease = Ease::none;
      else if (text == "in")
        options.ease = Ease::in;
      else if (text == "out")
        options.ease = Ease::out;
      else if (text == "in-out")
        options.ease = Ease::in_out;
      else
        return fail("unknown ease " + quoted(text) + " (none, in, out or in-out)");
      filmoption = argument;
    } else if (argument == "--crf") {
      if (!value(text)) return fail("--crf needs a number");
      if (!readinteger(text, 0, 63, options.crf, outofrange))
        return fail(outofrange
                        ? "--crf " + text + " out of range (0 to 51 for MP4, 0 to 63 for WebM)"
                        : "malformed number " + quoted(text) + " for --crf");
      crfoption = argument + " " + text;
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
      // A zoom takes more steps than the animation takes frames; which one
      // this is shows only at the end.
      if (!readinteger(text, 1, most_cycle_steps, options.cycle, outofrange))
        return fail(outofrange ? "--cycle " + text +
                                     " out of range (1 to 255 frames, 1 to 65535 steps in a zoom)"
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
    } else if (isoption(argument)) {
      return fail("unknown option " + quoted(argument) + " (see --help)");
    } else {
      return fail("unexpected argument " + quoted(argument) + " (see --help)");
    }
  }

  if (!formulagiven) return fail("no formula given: --formula LETTER, a to x");
  if (options.output.empty()) return fail("no output file given: -o FILE.png or -o FILE.gif");
  // Only a zoom reads a frame number into the name; a picture's name is
  // taken as it is, percent signs and all.
  options.stills = options.zoom && options.output.find('%') != std::string::npos;
  if (!formatof(options.output, options.format))
    return fail("cannot tell the format of " + quoted(options.output) +
                ": the name must end in .png, .gif, .mp4 or .webm");
  const std::string format = formatname(options.format);
  if (!options.zoom) {
    if (options.format == FORMAT::mp4 || options.format == FORMAT::webm)
      return fail("an " + format +
                  " file is a zoom film: add --zoom-to XCORNER XSIDE YCORNER YSIDE");
    if (!filmoption.empty() || !crfoption.empty())
      return fail((filmoption.empty() ? "--crf" : filmoption) +
                  " is for a zoom film: add --zoom-to");
    if (options.cycle > largestcycle)
      return fail("--cycle " + std::to_string(options.cycle) + " out of range (1 to 255 frames)");
    if (options.cycle > 0 && options.format != FORMAT::gif)
      return fail("--cycle makes an animated GIF: the output name must end in .gif");
  } else {
    if (options.format == FORMAT::png && !options.stills)
      return fail(
          "a zoom makes one picture a frame: name them with a frame number, such as "
          "frame-%05d.png, or make a film (.mp4, .webm, .gif)");
    if (options.stills) {
      const std::string problem = still_pattern_problem(options.output);
      if (!problem.empty()) return fail(problem);
      if (options.format != FORMAT::png && options.format != FORMAT::gif)
        return fail(
            "the stills of a zoom are PNG or GIF pictures: the name must end in .png or .gif");
    }
    if (framesgiven == (duration_s > 0))
      return fail(framesgiven ? "--duration and --frames both give the length: give one"
                              : "a zoom needs its length: --duration SECONDS or --frames N");
    if (!framesgiven) {
      const double frames = std::round(duration_s * options.frames_per_second);
      if (frames < 2 || frames > most_frames)
        return fail("--duration " + numbertext(duration_s) + " at " +
                    std::to_string(options.frames_per_second) + " frames a second makes " +
                    numbertext(frames) + " frames; a zoom has 2 to 1000000");
      options.frame_count = static_cast<int>(frames);
    }
    const bool gif = options.format == FORMAT::gif && !options.stills;
    if (gif && options.frames_per_second > most_gif_frames_per_second)
      return fail("--fps " + std::to_string(options.frames_per_second) +
                  " is too fast for a GIF: its delays are in hundredths of a second, and viewers "
                  "slow those under 2; at most 50");
    const bool video = options.format == FORMAT::mp4 || options.format == FORMAT::webm;
    if (!crfoption.empty()) {
      if (!video || options.stills) return fail("--crf sets the quality of an MP4 or WebM film");
      const CRFRANGE range = crfrange(options.format);
      if (options.crf > range.highest)
        return fail(crfoption + " out of range for " + format + " (" +
                    std::to_string(range.lowest) + " to " + std::to_string(range.highest) + ")");
    } else if (video) {
      options.crf = crfrange(options.format).fallback;
    }
    const int longer = std::max(options.width, options.height),
              shorter = std::min(options.width, options.height);
    if (longer > film_longer_side || shorter > film_shorter_side)
      return fail("size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                  " is too large for a zoom: at most 3840x2160 or 2160x3840");
    if (options.format == FORMAT::mp4 && !options.stills &&
        (options.width % 2 != 0 || options.height % 2 != 0))
      return fail(
          "size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
          ": an MP4 film needs even sides, since yuv420p keeps its colours at half size; use " +
          std::to_string(options.width + options.width % 2) + "x" +
          std::to_string(options.height + options.height % 2));
    for (int k = 0; k < 4; ++k) {
      const LIMIT& limit = limits[k];
      if (limit.limit(zoomto[k]) != zoomto[k])
        return fail("--zoom-to " + std::string(limit.name) + " " + numbertext(zoomto[k]) +
                    " is outside the dialogue's limits (at most " + numbertext(limit.bound) +
                    " in magnitude)");
    }
    options.zoom_to = aswindow(zoomto);
  }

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
  if (options.zoom) {
    const std::string problem = zoom_problem(filmzoom(options), options.width, options.height);
    if (!problem.empty()) {
      line.warnings.clear();
      return fail(problem);
    }
  }
  return line;
}

Zoom filmzoom(const OPTIONS& options) {
  return Zoom{Window{options.xcorner, options.xside, options.ycorner, options.yside},
              options.zoom_to, options.frame_count, options.ease};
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
  if (options.zoom) {
    const Window& end = options.zoom_to;
    command += " --zoom-to " + numbertext(end.xcorner) + " " + numbertext(end.xside) + " " +
               numbertext(end.ycorner) + " " + numbertext(end.yside);
    command += " --frames " + std::to_string(options.frame_count) + " --fps " +
               std::to_string(options.frames_per_second) + " --ease " + easename(options.ease);
    if (options.crf >= 0) command += " --crf " + std::to_string(options.crf);
  }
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
