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
#include "engine/catalogue.h"
#include "engine/palette.h"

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

struct ArgumentReader {
  int argc;
  const char* const* argv;
  int next;  // the argument to read next
};

bool is_digits(string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A minus sign and digits: a whole number, only out of range.
bool is_negative(string_view text) {
  return text.size() > 1 && text[0] == '-' && is_digits(text.substr(1));
}

// A whole number of digits only, within low..high; false otherwise, with
// `out_of_range` telling which way it failed.
bool read_integer(string_view text, int low, int high, int& value, bool& out_of_range) {
  out_of_range = false;
  if (!is_digits(text)) return false;
  // Leading zeros aside, more than nine digits is out of any range here.
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 9) {
    out_of_range = true;
    return false;
  }
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  if (number < low || number > high) {
    out_of_range = true;
    return false;
  }
  value = number;
  return true;
}

bool read_decimal(const std::string& text, double& value) {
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

bool ends_with(const std::string& text, const char* suffix) {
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
bool is_option(string_view text) {
  return text.size() > 1 && text[0] == '-' && !(text[1] >= '0' && text[1] <= '9') && text[1] != '.';
}

const char* const counted[] = {"none", "one", "two", "three"};

struct FieldLimit {
  const char* name;
  double Options::*field;
  engine::Limit limit;
};

const FieldLimit limits[] = {
    // clang-format off
    // name       field              limit
    {"XCORNER", &Options::xcorner, engine::xcorner_limit},
    {"XSIDE",   &Options::xside,   engine::xside_limit},
    {"YCORNER", &Options::ycorner, engine::ycorner_limit},
    {"YSIDE",   &Options::yside,   engine::yside_limit},
    // clang-format on
};

// The four numbers of --window or --zoom-to, in the limits' order.
bool read_window(ArgumentReader& reader, const std::string& option, double window[4],
                 std::string& problem) {
  for (int k = 0; k < 4; ++k) {
    if (reader.next >= reader.argc || is_option(reader.argv[reader.next])) {
      problem = option + " takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got " + counted[k];
      return false;
    }
    const std::string number = reader.argv[reader.next++];
    if (!read_decimal(number, window[k])) {
      problem = "malformed number " + quoted(number) + " for " + limits[k].name + " in " + option;
      return false;
    }
  }
  return true;
}

engine::Window as_window(const double window[4]) {
  return engine::Window{window[0], window[1], window[2], window[3]};
}

// The format an output name asks for; false when it asks for none.
bool format_of(const std::string& name, Format& format) {
  const struct {
    const char* extension;
    Format format;
  } formats[] = {
      {".png", Format::png}, {".gif", Format::gif}, {".mp4", Format::mp4}, {".webm", Format::webm}};
  for (const auto& known : formats)
    if (ends_with(name, known.extension)) {
      format = known.format;
      return true;
    }
  return false;
}

const char* format_name(Format format) {
  switch (format) {
    case Format::png:
      return "PNG";
    case Format::gif:
      return "GIF";
    case Format::mp4:
      return "MP4";
    case Format::webm:
      return "WebM";
  }
  return "";
}

const char* ease_name(engine::Ease ease) {
  switch (ease) {
    case engine::Ease::none:
      return "none";
    case engine::Ease::in:
      return "in";
    case engine::Ease::out:
      return "out";
    case engine::Ease::in_out:
      return "in-out";
  }
  return "";
}

struct CrfRange {
  int lowest, highest, fallback;
};

CrfRange crf_range(Format format) {
  return format == Format::webm ? CrfRange{0, 63, 31} : CrfRange{0, 51, 20};
}

}  // namespace

std::string number_text(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

CommandLine read_command_line(int argc, const char* const* argv, Options& options) {
  CommandLine line;
  auto fail = [&](std::string problem) {
    line.request = Request::bad_usage;
    line.problem = std::move(problem);
    return line;
  };

  ArgumentReader reader{argc, argv, 1};
  bool window_given = false;
  double window[4] = {};
  bool formula_given = false;
  double zoom_to[4] = {};
  double duration_s = 0;
  bool frames_given = false;
  std::string film_option;  // the last option that only a zoom takes
  std::string crf_option;

  while (reader.next < reader.argc) {
    std::string argument = reader.argv[reader.next++];
    // --name=value is the same as --name value for the options of one value.
    std::string inline_value;
    bool has_inline = false;
    if (argument.rfind("--", 0) == 0) {
      const size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        inline_value = argument.substr(equals + 1);
        argument.resize(equals);
        has_inline = true;
      }
    }
    auto value = [&](std::string& into) {
      if (has_inline) {
        into = inline_value;
        has_inline = false;
        return true;
      }
      if (reader.next >= reader.argc) return false;
      into = reader.argv[reader.next++];
      return true;
    };
    auto no_value = [&] { return !has_inline; };

    std::string text;
    bool out_of_range = false;
    if (argument == "-h" || argument == "--help") {
      line.request = Request::help;
      return line;
    } else if (argument == "--version") {
      line.request = Request::version;
      return line;
    } else if (argument == "--formula") {
      if (!value(text)) return fail("--formula needs a letter, a to x");
      if (text.size() != 1 || text[0] < 'a' || text[0] > 'x')
        return fail("unknown formula " + quoted(text) + " (a letter a to x)");
      options.choice = text[0] - 'a' + 1;
      formula_given = true;
    } else if (argument == "--scheme") {
      if (!value(text)) return fail("--scheme needs a name, standard or level");
      if (text == "standard")
        options.scheme = engine::Scheme::standard;
      else if (text == "level")
        options.scheme = engine::Scheme::level_decomposition;
      else
        return fail("unknown colour scheme " + quoted(text) + " (standard or level)");
    } else if (argument == "--inversion") {
      if (!no_value()) return fail("--inversion takes no value");
      options.invflag = 1;
    } else if (argument == "--window") {
      if (has_inline) return fail("--window takes its four numbers as separate arguments");
      std::string problem;
      if (!read_window(reader, argument, window, problem)) return fail(problem);
      window_given = true;
    } else if (argument == "--zoom-to") {
      if (has_inline) return fail("--zoom-to takes its four numbers as separate arguments");
      std::string problem;
      if (!read_window(reader, argument, zoom_to, problem)) return fail(problem);
      options.zoom = true;
    } else if (argument == "--duration") {
      if (!value(text)) return fail("--duration needs a number of seconds");
      if (!read_decimal(text, duration_s))
        return fail("malformed number " + quoted(text) + " for --duration (seconds)");
      if (!(duration_s > 0))
        return fail("--duration " + text + ": a film lasts more than 0 seconds");
      film_option = argument;
    } else if (argument == "--frames") {
      if (!value(text)) return fail("--frames needs a number, 2 to 1000000");
      if (!read_integer(text, 2, most_frames, options.frame_count, out_of_range))
        return fail(out_of_range || is_negative(text)
                        ? "--frames " + text + " out of range (2 to 1000000)"
                        : "malformed number " + quoted(text) + " for --frames (2 to 1000000)");
      frames_given = true;
      film_option = argument;
    } else if (argument == "--fps") {
      if (!value(text)) return fail("--fps needs a number of frames a second, 1 to 120");
      if (!read_integer(text, 1, most_frames_per_second, options.frames_per_second, out_of_range))
        return fail(out_of_range || is_negative(text)
                        ? "--fps " + text + " out of range (1 to 120 frames a second)"
                        : "malformed number " + quoted(text) +
                              " for --fps (1 to 120 frames a second)");
      film_option = argument;
    } else if (argument == "--ease") {
      if (!value(text)) return fail("--ease needs a name: none, in, out or in-out");
      if (text == "none")
        options.ease = engine::Ease::none;
      else if (text == "in")
        options.ease = engine::Ease::in;
      else if (text == "out")
        options.ease = engine::Ease::out;
      else if (text == "in-out")
        options.ease = engine::Ease::in_out;
      else
        return fail("unknown ease " + quoted(text) + " (none, in, out or in-out)");
      film_option = argument;
    } else if (argument == "--crf") {
      if (!value(text)) return fail("--crf needs a number");
      if (!read_integer(text, 0, 63, options.crf, out_of_range))
        return fail(out_of_range
                        ? "--crf " + text + " out of range (0 to 51 for MP4, 0 to 63 for WebM)"
                        : "malformed number " + quoted(text) + " for --crf");
      crf_option = argument + " " + text;
    } else if (argument == "--size") {
      if (!value(text)) return fail("--size needs WIDTHxHEIGHT, e.g. 1920x1080");
      const size_t x = text.find('x');
      if (x == std::string::npos || !is_digits(string_view(text).substr(0, x)) ||
          !is_digits(string_view(text).substr(x + 1)))
        return fail("malformed size " + quoted(text) + " (WIDTHxHEIGHT, e.g. 1920x1080)");
      int width = 0, height = 0;
      bool width_out = false, height_out = false;
      const bool width_ok =
          read_integer(string_view(text).substr(0, x), 1, largest_side, width, width_out);
      const bool height_ok =
          read_integer(string_view(text).substr(x + 1), 1, largest_side, height, height_out);
      if (!width_ok || !height_ok)
        return fail("size " + text + " out of range: each side is 1 to " +
                    std::to_string(largest_side) + " pixels");
      options.width = width;
      options.height = height;
    } else if (argument == "--rotate") {
      if (!value(text)) return fail("--rotate needs a number, 0 to 254");
      if (!read_integer(text, 0, rotations - 1, options.rotate, out_of_range))
        return fail(out_of_range ? "--rotate " + text + " out of range (0 to 254)"
                                 : "malformed number " + quoted(text) + " for --rotate (0 to 254)");
    } else if (argument == "--cycle") {
      if (!value(text)) return fail("--cycle needs a number of frames, 1 to 255");
      // A zoom takes more steps than the animation takes frames; which one
      // this is shows only at the end.
      if (!read_integer(text, 1, most_cycle_steps, options.cycle, out_of_range))
        return fail(out_of_range ? "--cycle " + text +
                                       " out of range (1 to 255 frames, 1 to 65535 steps in a zoom)"
                                 : "malformed number " + quoted(text) + " for --cycle (1 to 255)");
    } else if (argument == "--threads") {
      if (!value(text)) return fail("--threads needs a number, 1 to 1024");
      if (!read_integer(text, 1, most_threads, options.threads, out_of_range))
        return fail(out_of_range
                        ? "--threads " + text + " out of range (1 to 1024)"
                        : "malformed number " + quoted(text) + " for --threads (1 to 1024)");
    } else if (argument == "-o" || argument == "--output") {
      if (!value(text) || text.empty()) return fail(argument + " needs a file name");
      options.output = text;
    } else if (argument == "--force") {
      if (!no_value()) return fail("--force takes no value");
      options.force = true;
    } else if (argument == "-q" || argument == "--quiet") {
      if (!no_value()) return fail(argument + " takes no value");
      options.quiet = true;
    } else if (is_option(argument)) {
      return fail("unknown option " + quoted(argument) + " (see --help)");
    } else {
      return fail("unexpected argument " + quoted(argument) + " (see --help)");
    }
  }

  if (!formula_given) return fail("no formula given: --formula LETTER, a to x");
  if (options.output.empty()) return fail("no output file given: -o FILE.png or -o FILE.gif");
  // Only a zoom reads a frame number into the name; a picture's name is
  // taken as it is, percent signs and all.
  options.stills = options.zoom && options.output.find('%') != std::string::npos;
  if (!format_of(options.output, options.format))
    return fail("cannot tell the format of " + quoted(options.output) +
                ": the name must end in .png, .gif, .mp4 or .webm");
  const std::string format = format_name(options.format);
  if (!options.zoom) {
    if (options.format == Format::mp4 || options.format == Format::webm)
      return fail("an " + format +
                  " file is a zoom film: add --zoom-to XCORNER XSIDE YCORNER YSIDE");
    if (!film_option.empty() || !crf_option.empty())
      return fail((film_option.empty() ? "--crf" : film_option) +
                  " is for a zoom film: add --zoom-to");
    if (options.cycle > largest_cycle)
      return fail("--cycle " + std::to_string(options.cycle) + " out of range (1 to 255 frames)");
    if (options.cycle > 0 && options.format != Format::gif)
      return fail("--cycle makes an animated GIF: the output name must end in .gif");
  } else {
    if (options.format == Format::png && !options.stills)
      return fail(
          "a zoom makes one picture a frame: name them with a frame number, such as "
          "frame-%05d.png, or make a film (.mp4, .webm, .gif)");
    if (options.stills) {
      const std::string problem = still_pattern_problem(options.output);
      if (!problem.empty()) return fail(problem);
      if (options.format != Format::png && options.format != Format::gif)
        return fail(
            "the stills of a zoom are PNG or GIF pictures: the name must end in .png or .gif");
    }
    if (frames_given == (duration_s > 0))
      return fail(frames_given ? "--duration and --frames both give the length: give one"
                               : "a zoom needs its length: --duration SECONDS or --frames N");
    if (!frames_given) {
      const double frames = std::round(duration_s * options.frames_per_second);
      if (frames < 2 || frames > most_frames)
        return fail("--duration " + number_text(duration_s) + " at " +
                    std::to_string(options.frames_per_second) + " frames a second makes " +
                    number_text(frames) + " frames; a zoom has 2 to 1000000");
      options.frame_count = static_cast<int>(frames);
    }
    const bool gif = options.format == Format::gif && !options.stills;
    if (gif && options.frames_per_second > most_gif_frames_per_second)
      return fail("--fps " + std::to_string(options.frames_per_second) +
                  " is too fast for a GIF: its delays are in hundredths of a second, and viewers "
                  "slow those under 2; at most 50");
    const bool video = options.format == Format::mp4 || options.format == Format::webm;
    if (!crf_option.empty()) {
      if (!video || options.stills) return fail("--crf sets the quality of an MP4 or WebM film");
      const CrfRange range = crf_range(options.format);
      if (options.crf > range.highest)
        return fail(crf_option + " out of range for " + format + " (" +
                    std::to_string(range.lowest) + " to " + std::to_string(range.highest) + ")");
    } else if (video) {
      options.crf = crf_range(options.format).fallback;
    }
    const int longer = std::max(options.width, options.height),
              shorter = std::min(options.width, options.height);
    if (longer > film_longer_side || shorter > film_shorter_side)
      return fail("size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                  " is too large for a zoom: at most 3840x2160 or 2160x3840");
    if (options.format == Format::mp4 && !options.stills &&
        (options.width % 2 != 0 || options.height % 2 != 0))
      return fail(
          "size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
          ": an MP4 film needs even sides, since yuv420p keeps its colours at half size; use " +
          std::to_string(options.width + options.width % 2) + "x" +
          std::to_string(options.height + options.height % 2));
    for (int k = 0; k < 4; ++k) {
      const FieldLimit& limit = limits[k];
      if (engine::limited(limit.limit, zoom_to[k]) != zoom_to[k])
        return fail("--zoom-to " + std::string(limit.name) + " " + number_text(zoom_to[k]) +
                    " is outside the dialogue's limits (at most " + number_text(limit.limit.bound) +
                    " in magnitude)");
    }
    options.zoom_to = as_window(zoom_to);
  }

  if (!window_given) {
    const engine::Window home = engine::default_window(engine::default_group(options.choice));
    window[0] = home.xcorner;
    window[1] = home.xside;
    window[2] = home.ycorner;
    window[3] = home.yside;
  }
  for (int k = 0; k < 4; ++k) {
    const FieldLimit& limit = limits[k];
    const double limited = engine::limited(limit.limit, window[k]);
    if (limited != window[k])
      line.warnings.push_back(std::string(limit.name) + " " + number_text(window[k]) + " exceeds " +
                              number_text(limit.limit.bound) + " in magnitude: using " +
                              number_text(limited));
    options.*limit.field = limited;
  }
  if (options.zoom) {
    const std::string problem = zoom_problem(film_zoom(options), options.width, options.height);
    if (!problem.empty()) {
      line.warnings.clear();
      return fail(problem);
    }
  }
  return line;
}

engine::Zoom film_zoom(const Options& options) {
  return engine::Zoom{
      engine::Window{options.xcorner, options.xside, options.ycorner, options.yside},
      options.zoom_to, options.frame_count, options.ease};
}

std::string remake_command(const Options& options) {
  std::string command = "vortalis-render --formula ";
  command += static_cast<char>('a' + options.choice - 1);
  command += options.scheme == engine::Scheme::level_decomposition ? " --scheme level"
                                                                   : " --scheme standard";
  if (options.invflag != 0) command += " --inversion";
  command += " --window " + number_text(options.xcorner) + " " + number_text(options.xside) + " " +
             number_text(options.ycorner) + " " + number_text(options.yside);
  command += " --size " + std::to_string(options.width) + "x" + std::to_string(options.height);
  command += " --rotate " + std::to_string(options.rotate);
  if (options.cycle > 0) command += " --cycle " + std::to_string(options.cycle);
  if (options.zoom) {
    const engine::Window& end = options.zoom_to;
    command += " --zoom-to " + number_text(end.xcorner) + " " + number_text(end.xside) + " " +
               number_text(end.ycorner) + " " + number_text(end.yside);
    command += " --frames " + std::to_string(options.frame_count) + " --fps " +
               std::to_string(options.frames_per_second) + " --ease " + ease_name(options.ease);
    if (options.crf >= 0) command += " --crf " + std::to_string(options.crf);
  }
  return command;
}

std::string describe_picture(const Options& options) {
  const engine::Formula& f = engine::formula(options.choice);
  std::string text = "vortalis-render " VORTALIS_VERSION "\n";
  text += std::string("formula: ") + f.letter + " (" + f.name + ")\n";
  text += options.scheme == engine::Scheme::level_decomposition ? "scheme: level\n"
                                                                : "scheme: standard\n";
  text += options.invflag != 0 ? "inversion: on\n" : "inversion: off\n";
  text += "window: " + number_text(options.xcorner) + " " + number_text(options.xside) + " " +
          number_text(options.ycorner) + " " + number_text(options.yside) + "\n";
  text += "rotation: " + std::to_string(options.rotate) + "\n";
  text += "command: " + remake_command(options);
  return text;
}
