// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, read in three passes: parsed (each option and its
// value, with the ranges of the option itself), checked (the options
// together: formats, lengths, what only a zoom takes) and derived (the frame
// count, the default quality, the window within the dialogue's limits).
// Between the first two, --from fills in from its picture's record
// (record/record.h) what the command line left out. The ranges and names are the tables' (cli/optiontable.h).
#include "cli/commandline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/optiontable.h"
#include "cli/stillnames.h"
#include "cli/zoom.h"
#include "engine/catalogue.h"
#include "engine/wide_window.h"
#include "record/numbers.h"
#include "record/png/picturefile.h"
#include "record/quoting.h"

namespace {

using std::string_view;

// ---- Parsed ------------------------------------------------------------------------
// Each argument in turn: an option and its value, read strictly (cli/numbers.h)
// and within the option's own ranges. What the later passes need beyond the
// options themselves is kept in Given.

// Whether `text` is an option rather than a value: a dash and then anything
// but what a number goes on with.
bool is_option(string_view text) {
  return text.size() > 1 && text[0] == '-' && !(text[1] >= '0' && text[1] <= '9') && text[1] != '.';
}

// Whether `text` names an option, where a number may also stand: a long
// option, or one of the short ones. "-inf" is a number, if a malformed one.
bool names_option(string_view text) {
  return text.rfind("--", 0) == 0 || text == "-o" || text == "-q" || text == "-h";
}

// What the command line gave beyond the options themselves, for the checks.
struct Given {
  bool formula = false;
  bool has_window = false;
  engine::WindowTexts window;  // each one that read_window_value reads
  bool zoom_to_given = false;
  engine::WindowTexts zoom_to;
  std::string window_name = "--window", zoom_to_name = "--zoom-to";  // in the messages
  double duration_s = 0;
  double zoom_rate = 0;  // decades a second; 0 for none
  bool frames = false;
  bool crf = false;
  std::string film_option;  // the last option that only a zoom takes
  // Beside --from: whether the command line gave what the record also holds.
  std::string from;  // the picture's file; "" for none
  bool scheme = false, inversion = false, rotate = false, size = false, steps = false;
  // A film in parts: --part given; --join given, and the last option given
  // beside it that a join does not take.
  bool part = false;
  bool join = false;
  std::string not_for_join;
};

class Parser {
 public:
  Parser(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  // Reads every argument; stops at --help or --version.
  Result<> parse(CommandLine& line, Given& given);

 private:
  Result<> parse_option(CommandLine& line, Given& given);
  // The value of the option being read, or the problem `needs` names.
  Result<std::string> value(const std::string& needs);
  Result<> no_value();
  Result<> read_formula(Options& options);
  // The positive number of --duration or --zoom-rate, told as `unit`.
  Result<double> read_pace(const char* unit, const char* positive);
  Result<> read_integer_option(const IntegerOption& option, Options& options);
  Result<> read_window(engine::WindowTexts& window);
  Result<> read_size(Options& options);
  Result<> read_part(Options& options);
  Result<> read_join(CommandLine& line);
  template <size_t count>
  Result<int> read_name(const Name (&names)[count], const char* what);

  int argc_;
  const char* const* argv_;
  int next_ = 1;                         // the argument to read next
  std::string option_;                   // the option being read
  std::optional<std::string> attached_;  // its --name=value
};

Result<> Parser::parse(CommandLine& line, Given& given) {
  while (next_ < argc_ && line.request == Request::render) {
    option_ = argv_[next_++];
    attached_.reset();
    // --name=value is the same as --name value for the options of one value.
    if (option_.rfind("--", 0) == 0) {
      const size_t equals = option_.find('=');
      if (equals != std::string::npos) {
        attached_ = option_.substr(equals + 1);
        option_.resize(equals);
      }
    }
    if (Result<> read = parse_option(line, given); !read) return read;
  }
  return {};
}

// The options that a join takes beside its parts.
bool joins_with(string_view option) {
  return option == "-o" || option == "--output" || option == "--force" || option == "-q" ||
         option == "--quiet" || option == "-h" || option == "--help" || option == "--version";
}

Result<> Parser::parse_option(CommandLine& line, Given& given) {
  Options& options = line.options;
  if (!joins_with(option_) && option_ != "--join") given.not_for_join = option_;
  for (const IntegerOption& option : integer_options) {
    if (option_ != option.name) continue;
    if (option.film_only) given.film_option = option_;
    given.frames = given.frames || option.field == &Options::frame_count;
    given.crf = given.crf || option.field == &Options::crf;
    given.rotate = given.rotate || option.field == &Options::rotate;
    given.steps = given.steps || option.field == &Options::steps;
    if (option.field == &Options::parts && given.part)
      return Problem{"--part makes one part and --parts all of them: give one"};
    return read_integer_option(option, options);
  }
  if (option_ == "-h" || option_ == "--help") {
    line.request = Request::help;
  } else if (option_ == "--version") {
    line.request = Request::version;
  } else if (option_ == "--formula") {
    given.formula = true;
    return read_formula(options);
  } else if (option_ == "--scheme") {
    const Result<int> scheme = read_name(schemes, "colour scheme");
    if (!scheme) return scheme.problem();
    options.scheme = engine::Scheme(*scheme);
    given.scheme = true;
  } else if (option_ == "--ease") {
    const Result<int> ease = read_name(eases, "ease");
    if (!ease) return ease.problem();
    options.ease = engine::Ease(*ease);
    given.film_option = option_;
  } else if (option_ == "--window" || option_ == "--zoom-to") {
    const bool start = option_ == "--window";
    if (Result<> read = read_window(start ? given.window : given.zoom_to); !read) return read;
    (start ? given.has_window : given.zoom_to_given) = true;
  } else if (option_ == "--duration") {
    given.film_option = option_;
    const Result<double> seconds = read_pace("seconds", "a film lasts more than 0 seconds");
    if (!seconds) return seconds.problem();
    given.duration_s = *seconds;
  } else if (option_ == "--zoom-rate") {
    given.film_option = option_;
    const Result<double> rate = read_pace("decades a second", "a zoom goes faster than 0");
    if (!rate) return rate.problem();
    given.zoom_rate = *rate;
  } else if (option_ == "--size") {
    given.size = true;
    return read_size(options);
  } else if (option_ == "--part") {
    if (options.parts > 0 && !given.part)
      return Problem{"--part makes one part and --parts all of them: give one"};
    given.film_option = option_;
    given.part = true;
    return read_part(options);
  } else if (option_ == "--keep") {
    given.film_option = option_;
    const Result<std::string> name = value("--keep needs a directory for the parts");
    if (!name || name->empty()) return Problem{"--keep needs a directory for the parts"};
    options.keep = *name;
  } else if (option_ == "--join") {
    given.join = true;
    return read_join(line);
  } else if (option_ == "--from") {
    const Result<std::string> name = value(from_needs_file);
    if (!name || name->empty()) return Problem{from_needs_file};
    given.from = *name;
  } else if (option_ == "-o" || option_ == "--output") {
    const Result<std::string> name = value(option_ + " needs a file name");
    if (!name || name->empty()) return Problem{option_ + " needs a file name"};
    options.output = *name;
  } else if (option_ == "--inversion" || option_ == "--force" || option_ == "-q" ||
             option_ == "--quiet") {
    if (Result<> none = no_value(); !none) return none;
    if (option_ == "--inversion") {
      options.invflag = true;
      given.inversion = true;
    } else if (option_ == "--force") {
      options.force = true;
    } else {
      options.quiet = true;
    }
  } else {
    return Problem{(is_option(option_) ? "unknown option " : "unexpected argument ") +
                   quoted(option_) + " (see --help)"};
  }
  return {};
}

Result<std::string> Parser::value(const std::string& needs) {
  if (attached_) return *std::exchange(attached_, std::nullopt);
  if (next_ >= argc_) return Problem{needs};
  return std::string(argv_[next_++]);
}

Result<> Parser::read_formula(Options& options) {
  const Result<std::string> letter = value("--formula needs a letter, " + letters_text());
  if (!letter) return letter.problem();
  for (const engine::Formula& f : engine::catalogue)
    if (letter->size() == 1 && (*letter)[0] == f.letter) {
      options.choice = f.choice;
      return {};
    }
  return Problem{"unknown formula " + quoted(*letter) + " (a letter " + letters_text() + ")"};
}

Result<double> Parser::read_pace(const char* unit, const char* positive) {
  const Result<std::string> text = value(option_ + " needs a number of " + unit);
  if (!text) return text.problem();
  const Result<double> number = read_double(*text);
  if (!number) return Problem{number.problem().text + " for " + option_ + " (" + unit + ")"};
  if (!(*number > 0)) return Problem{option_ + " " + number_text(*number) + ": " + positive};
  return *number;
}

Result<> Parser::no_value() {
  if (attached_) return Problem{option_ + " takes no value"};
  return {};
}

Result<> Parser::read_integer_option(const IntegerOption& option, Options& options) {
  const std::string ranges = ranges_text(option);
  const Result<std::string> text = value(option_ + " needs a number, " + ranges);
  if (!text) return text.problem();
  int highest = option.ranges[0].highest;
  for (const Range& range : option.ranges) highest = std::max(highest, range.highest);
  bool out_of_range = false;
  const std::optional<int> number =
      read_integer(*text, option.ranges[0].lowest, highest, out_of_range);
  if (!number)
    return Problem{out_of_range ? option_ + " " + quoted(*text) + " out of range (" + ranges + ")"
                                : "malformed number " + quoted(*text) + " for " + option_ + " (" +
                                      ranges + ")"};
  options.*option.field = *number;
  return {};
}

const char* const counted[] = {"none", "one", "two", "three"};

// The four numbers of --window or --zoom-to, in the limits' order.
Result<> Parser::read_window(engine::WindowTexts& window) {
  if (attached_) return Problem{option_ + " takes its four numbers as separate arguments"};
  for (int k = 0; k < 4; ++k) {
    if (next_ >= argc_ || names_option(argv_[next_]))
      return Problem{option_ + " takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got " +
                     counted[k]};
    const std::string text = argv_[next_++];
    if (const Result<engine::BigFloat> read = read_window_value(text); !read)
      return Problem{read.problem().text + " for " + limits[k].name + " in " + option_};
    window[size_t(k)] = text;
  }
  return {};
}

Result<> Parser::read_size(Options& options) {
  const std::string example = "WIDTHxHEIGHT, e.g. 1920x1080";
  const Result<std::string> text = value("--size needs " + example);
  if (!text) return text.problem();
  const size_t x = text->find('x');
  const string_view width_text = string_view(*text).substr(0, x),
                    height_text = string_view(*text).substr(x + 1);
  if (x == std::string::npos || !is_digits(width_text) || !is_digits(height_text))
    return Problem{"malformed size " + quoted(*text) + " (" + example + ")"};
  bool out_of_range = false;
  const std::optional<int> width = read_integer(width_text, 1, largest_side, out_of_range);
  const std::optional<int> height = read_integer(height_text, 1, largest_side, out_of_range);
  if (!width || !height)
    return Problem{"size " + quoted(*text) + " out of range: each side is 1 to " +
                   std::to_string(largest_side) + " pixels"};
  options.width = *width;
  options.height = *height;
  return {};
}

// K/N: part K, from 0, of N.
Result<> Parser::read_part(Options& options) {
  const std::string needs = "--part needs K/N, part K (from 0) of N parts, e.g. 0/4";
  const Result<std::string> text = value(needs);
  if (!text) return text.problem();
  const size_t slash = text->find('/');
  const string_view part = string_view(*text).substr(0, slash),
                    parts = string_view(*text).substr(slash + 1);
  bool out_of_range = false;
  const std::optional<int> k =
      slash == std::string::npos ? std::nullopt : read_integer(part, 0, most_frames, out_of_range);
  const std::optional<int> n =
      slash == std::string::npos ? std::nullopt : read_integer(parts, 1, most_frames, out_of_range);
  if (!k || !n) return Problem{"malformed part " + quoted(*text) + " for --part (K/N, e.g. 0/4)"};
  if (*k >= *n)
    return Problem{"--part " + std::to_string(*k) + "/" + std::to_string(*n) + ": the parts of " +
                   std::to_string(*n) + " are 0 to " + std::to_string(*n - 1)};
  options.part = *k;
  options.parts = *n;
  return {};
}

// The parts to join: every argument up to the next option.
Result<> Parser::read_join(CommandLine& line) {
  if (attached_) line.parts.push_back(*std::exchange(attached_, std::nullopt));
  while (next_ < argc_ && !names_option(argv_[next_])) line.parts.push_back(argv_[next_++]);
  if (line.parts.empty()) return Problem{"--join needs the parts, or a directory of them"};
  for (const std::string& part : line.parts)
    if (part.empty()) return Problem{"--join needs the parts, or a directory of them"};
  return {};
}

template <size_t count>
Result<int> Parser::read_name(const Name (&names)[count], const char* what) {
  const std::string choices = choices_text(names);
  const Result<std::string> word = value(option_ + " needs a name: " + choices);
  if (!word) return word.problem();
  for (const Name& name : names)
    if (*word == name.word) return name.value;
  return Problem{std::string("unknown ") + what + " " + quoted(*word) + " (" + choices + ")"};
}

// ---- Recalled ----------------------------------------------------------------------

// The picture of --from where the command line leaves it out: its formula,
// inversion and window always, as the picture or as the end of a zoom; its
// scheme, rotation, steps and size unless they are given. What the record always
// gives may not be given beside it.
Result<> recall(Options& options, Given& given) {
  if (given.from.empty()) return {};
  const std::string gives = "--from gives the formula, the inversion and the window: leave out ";
  if (given.formula) return Problem{gives + "--formula"};
  if (given.inversion) return Problem{gives + "--inversion"};
  if (given.zoom_to_given) return Problem{"--from gives the end of the zoom: leave out --zoom-to"};
  const bool film = given.frames || given.duration_s > 0 || given.zoom_rate > 0;
  if (given.has_window && !film)
    return Problem{gives + "--window, or zoom from it to the picture with --frames or --duration"};
  const Result<Recorded> recorded = read_recorded(given.from);
  if (!recorded) return recorded.problem();
  options.choice = recorded->choice;
  given.formula = true;
  options.invflag = recorded->invflag;
  if (!given.scheme) options.scheme = recorded->scheme;
  if (!given.rotate) options.rotate = recorded->rotate;
  if (!given.steps) options.steps = recorded->steps;
  if (!given.size) {
    options.width = recorded->width;
    options.height = recorded->height;
  }
  const std::string name = "the window of " + quoted(given.from);
  (film ? given.zoom_to : given.window) = recorded->window;
  (film ? given.zoom_to_given : given.has_window) = true;
  (film ? given.zoom_to_name : given.window_name) = name;
  return {};
}

// ---- Checked -----------------------------------------------------------------------
// The options together: the format that the output's name asks for, what
// only a zoom or only a picture takes, and a zoom's length, rate, quality and
// size.

bool is_video(Format format) { return format == Format::mp4 || format == Format::webm; }

Result<> check_picture(const Options& options, const Given& given) {
  const FormatInfo& format = format_info(options.format);
  if (is_video(options.format))
    return Problem{std::string(format.article) + " " + format.name + " file is a zoom film: " +
                   (given.from.empty() ? "add --zoom-to XCORNER XSIDE YCORNER YSIDE"
                                       : "add --frames or --duration to zoom to --from's picture")};
  if (!given.film_option.empty())
    return Problem{given.film_option + " is for a zoom film: add --zoom-to"};
  if (options.cycle > largest_cycle)
    return Problem{"--cycle " + std::to_string(options.cycle) + " out of range (" +
                   range_text(integer_option("--cycle").ranges[0]) + " frames)"};
  if (options.cycle > 0 && options.format != Format::gif)
    return Problem{"--cycle makes an animated GIF: the output name must end in .gif"};
  return {};
}

Result<> check_zoom_output(const Options& options) {
  if (options.format == Format::png && !options.stills)
    return Problem{
        "a zoom makes one picture a frame: name them with a frame number, such as "
        "frame-%05d.png, or make a film (.mp4, .webm, .gif)"};
  if (!options.stills) return {};
  if (const std::string problem = still_pattern_problem(options.output); !problem.empty())
    return Problem{problem};
  if (options.format != Format::png && options.format != Format::gif)
    return Problem{
        "the stills of a zoom are PNG or GIF pictures: the name must end in .png or .gif"};
  return {};
}

// --part, or --parts with --keep, and never both.
Result<> check_parts(const Options& options, const Given& given) {
  const bool all = options.parts > 0 && !given.part;
  if (given.part && !options.keep.empty())
    return Problem{"--part makes one part beside the film; --keep DIR is for --parts N"};
  if (all && options.keep.empty())
    return Problem{"--parts N needs --keep DIR, the directory that keeps the parts"};
  if (!all && !options.keep.empty())
    return Problem{"--keep DIR keeps the parts that --parts N makes"};
  if (all && options.stills)
    return Problem{
        "stills need no join: --part K/N makes the stills of one part, each under its own name"};
  return {};
}

Result<> check_zoom(const Options& options, const Given& given) {
  if (Result<> output = check_zoom_output(options); !output) return output;
  if (given.zoom_rate > 0 && (given.frames || given.duration_s > 0))
    return Problem{std::string("--zoom-rate and ") + (given.frames ? "--frames" : "--duration") +
                   " both give the length: give one"};
  if (given.frames == (given.duration_s > 0) && !(given.zoom_rate > 0))
    return Problem{given.frames ? "--duration and --frames both give the length: give one"
                                : "a zoom needs its length: --duration SECONDS or --frames N"};
  if (options.format == Format::gif && !options.stills &&
      options.frames_per_second > most_gif_frames_per_second)
    return Problem{"--fps " + std::to_string(options.frames_per_second) +
                   " is too fast for a GIF: its delays are in hundredths of a second, and "
                   "viewers slow those under 2; at most " +
                   std::to_string(most_gif_frames_per_second)};
  const FormatInfo& format = format_info(options.format);
  if (given.crf) {
    if (!is_video(options.format) || options.stills)
      return Problem{"--crf sets the quality of an MP4 or WebM film"};
    if (options.crf > format.highest_crf)
      return Problem{"--crf " + std::to_string(options.crf) + " out of range for " + format.name +
                     " (" + std::to_string(least_crf) + " to " +
                     std::to_string(format.highest_crf) + ")"};
  }
  if (Result<> parts = check_parts(options, given); !parts) return parts;
  const int longer = std::max(options.width, options.height),
            shorter = std::min(options.width, options.height);
  if (longer > film_longer_side || shorter > film_shorter_side)
    return Problem{"size " + size_text(options.width, options.height) +
                   " is too large for a zoom: at most " +
                   size_text(film_longer_side, film_shorter_side) + " or " +
                   size_text(film_shorter_side, film_longer_side)};
  if (options.format == Format::mp4 && !options.stills &&
      (options.width % 2 != 0 || options.height % 2 != 0))
    return Problem{
        "size " + size_text(options.width, options.height) +
        ": an MP4 film needs even sides, since yuv420p keeps its colours at half "
        "size; use " +
        size_text(options.width + options.width % 2, options.height + options.height % 2)};
  const engine::Window nearest = nearest_window(given.zoom_to);
  for (const FieldLimit& limit : limits) {
    const double leading = nearest.*limit.nearest;
    // A side not above zero is zoom_problem's, whatever its size.
    if (limit.side && !(leading > 0)) continue;
    if (engine::limited(limit.limit, leading) != leading)
      return Problem{given.zoom_to_name + " " + limit.name + " " + number_text(leading) +
                     " is outside the dialogue's limits (at most " +
                     number_text(limit.limit.bound) + " in magnitude)"};
  }
  return {};
}

Result<> check(Options& options, const Given& given) {
  if (!given.formula)
    return Problem{"no formula given: --formula LETTER, " + letters_text() +
                   ", or --from PICTURE.png"};
  if (options.output.empty()) return Problem{"no output file given: -o FILE.png or -o FILE.gif"};
  // Only a zoom reads a frame number into the name; a picture's name is
  // taken as it is, percent signs and all.
  options.stills = options.zoom && options.output.find('%') != std::string::npos;
  const std::optional<Format> format = format_of(options.output);
  if (!format)
    return Problem{"cannot tell the format of " + quoted(options.output) +
                   ": the name must end in .png, .gif, .mp4 or .webm"};
  options.format = *format;
  return options.zoom ? check_zoom(options, given) : check_picture(options, given);
}

// A join takes its parts, the film and --force and --quiet, nothing else.
Result<> check_join(Options& options, const Given& given) {
  if (!given.not_for_join.empty())
    return Problem{given.not_for_join +
                   " is not for --join, which makes the film its parts say: give only the parts, "
                   "-o FILM, --force and --quiet"};
  if (options.output.empty()) return Problem{"no output file given: -o FILM.mp4, .webm or .gif"};
  const std::optional<Format> format = format_of(options.output);
  if (!format || *format == Format::png || options.output.find('%') != std::string::npos)
    return Problem{"--join makes a film: the output name must end in .mp4, .webm or .gif"};
  options.format = *format;
  return {};
}

// ---- Derived -----------------------------------------------------------------------
// What the options come to: a film's frame count and quality, and the
// window. A window is limited as the dialogue limits its doubles, by the
// values' nearest doubles, and is then held as those doubles wherever they
// draw its picture, so that such a picture, its record and its film are
// those of the window's nearest doubles.

// Shapes nearer than this are the same: two sizes of up to 16384 pixels
// a side that differ by a pixel differ by far more.
constexpr double same_shape = 1e-12;

// Makes `side` about as long as `wanted` about the same centre, but no
// longer than the dialogue's limits let a side from that centre be.
void widen(double& corner, double& side, double wanted, double corner_bound, double side_bound) {
  const double centre = corner + side / 2;
  side = std::min({wanted, side_bound, 2 * (corner_bound + centre)});
  corner = centre - side / 2;
}

// The formula's default window at the picture's shape: widened across or
// down about its centre, within the dialogue's limits. A picture of the
// window's own shape gets it exactly.
engine::Window widened_default(int choice, int width, int height) {
  engine::Window window = engine::default_window(engine::default_group(choice));
  const double shape = double(width) / double(height);
  const double own_shape = window.xside / window.yside;
  if (std::fabs(shape / own_shape - 1) < same_shape) return window;
  if (shape > own_shape)
    widen(window.xcorner, window.xside, window.yside * width / height, limits[0].limit.bound,
          limits[1].limit.bound);
  else
    widen(window.ycorner, window.yside, window.xside * height / width, limits[2].limit.bound,
          limits[3].limit.bound);
  return window;
}

// A window of the command line or a record as read (engine/wide_window.h)
// and its values' nearest doubles, each within the dialogue's limits.
struct Read {
  engine::WideWindow exact;
  engine::Window nearest;
};

// The window given, or the formula's default at the picture's shape.
Read start_window(const Options& options, const Given& given) {
  if (given.has_window) return {engine::read_window(given.window), nearest_window(given.window)};
  const engine::Window nearest = widened_default(options.choice, options.width, options.height);
  return {engine::wide_window(nearest), nearest};
}

// The frames of a zoom at `given.zoom_rate` decades a second: the decades
// by which the side that changes more changes, over the rate, in frames.
Result<int> frames_at_rate(const Options& options, const Given& given) {
  const engine::Window start = start_window(options, given).nearest;
  const engine::Window end = nearest_window(given.zoom_to);
  double decades = 0;
  for (const FieldLimit* side : {&limits[1], &limits[3]}) {
    const double from = start.*side->nearest, to = end.*side->nearest;
    // A side not above zero is zoom_problem's, which refuses the zoom
    // whatever its frames.
    if (!(from > 0) || !(to > 0)) return least_frames;
    decades = std::max(decades, std::fabs(std::log10(from / to)));
  }
  const std::string told = "--zoom-rate " + number_text(given.zoom_rate) + " at " +
                           std::to_string(options.frames_per_second) + " frames a second";
  if (decades == 0)
    return Problem{told + ": the zoom's windows are of one size, so it gives no length; "
                          "use --duration or --frames"};
  const double frames = std::round(decades / given.zoom_rate * options.frames_per_second);
  if (frames < least_frames || frames > most_frames)
  {
    char over[48];
    std::snprintf(over, sizeof over, " over %.3g decades makes ", decades);
    return Problem{told + over + number_text(frames) + " frames; a zoom has " +
                   range_text(integer_option("--frames").ranges[0])};
  }
  return int(frames);
}

Result<> derive_film(Options& options, const Given& given) {
  if (given.zoom_rate > 0) {
    const Result<int> frames = frames_at_rate(options, given);
    if (!frames) return frames.problem();
    options.frame_count = *frames;
  } else if (!given.frames) {
    const double frames = std::round(given.duration_s * options.frames_per_second);
    if (frames < least_frames || frames > most_frames)
      return Problem{"--duration " + number_text(given.duration_s) + " at " +
                     std::to_string(options.frames_per_second) + " frames a second makes " +
                     number_text(frames) + " frames; a zoom has " +
                     range_text(integer_option("--frames").ranges[0])};
    options.frame_count = static_cast<int>(frames);
  }
  if (options.parts > options.frame_count)
    return Problem{(given.part ? "--part " + std::to_string(options.part) + "/" : "--parts ") +
                   std::to_string(options.parts) + ": a film of " +
                   std::to_string(options.frame_count) + " frames has at most " +
                   std::to_string(options.frame_count) + " parts"};
  if (!given.crf && is_video(options.format)) options.crf = format_info(options.format).default_crf;
  return {};
}

// "" when the picture of `window` at width x height shows the plane in its
// own shape (to within a pixel over the longer side), else a warning that
// says how much it is stretched; `source` names the window.
std::string stretch_warning(const std::string& source, const engine::Window& window, int width,
                            int height) {
  const double across = std::fabs(window.xside) / width, down = std::fabs(window.yside) / height;
  if (across == 0 || down == 0) return "";
  const double factor = std::max(across, down) / std::min(across, down);
  if ((factor - 1) * std::max(width, height) < 1) return "";
  char text[160];
  std::snprintf(text, sizeof text,
                "%s is not the shape of %dx%d: the picture is stretched %.*f times %s",
                source.c_str(), width, height,
                factor < 10    ? 2
                : factor < 100 ? 1
                               : 0,
                factor, across > down ? "down" : "across");
  return text;
}

// The window as a picture of columns x rows draws it: its doubles where they
// suffice, every digit where they do not.
engine::WideWindow as_drawn(const Read& read, int columns, int rows) {
  if (engine::precision_needed(read.exact, columns, rows) == engine::Precision::doubles)
    return engine::wide_window(read.nearest);
  return read.exact;
}

// The window within the dialogue's limits and as its picture draws it, each
// value the limits change told, and any stretching of the picture. A side
// that is not above zero is left as it is, whatever its size, for
// window_problem or zoom_problem to refuse.
void derive_window(Options& options, const Given& given, std::vector<std::string>& warnings) {
  Read read = start_window(options, given);
  for (const FieldLimit& limit : limits) {
    const double leading = read.nearest.*limit.nearest;
    const double limited = engine::limited(limit.limit, leading);
    if (limited == leading || (limit.side && !(leading > 0))) continue;
    warnings.push_back(std::string(limit.name) + " " + number_text(leading) + " exceeds " +
                       number_text(limit.limit.bound) + " in magnitude: using " +
                       number_text(limited));
    read.nearest.*limit.nearest = limited;
    read.exact.*limit.field = engine::BigFloat(limited);
  }
  options.window = as_drawn(read, options.width, options.height);
  if (options.zoom)
    options.zoom_to = as_drawn({engine::read_window(given.zoom_to), nearest_window(given.zoom_to)},
                               options.width, options.height);
  const std::string shown =
      given.has_window ? given.window_name
                       : "the default window, widened as far as the dialogue's limits allow,";
  for (const std::string& warning :
       {stretch_warning(shown, engine::double_window(options.window), options.width,
                        options.height),
        options.zoom ? stretch_warning(given.zoom_to_name, engine::double_window(options.zoom_to),
                                       options.width, options.height)
                     : std::string()})
    if (!warning.empty()) warnings.push_back(warning);
}

// Why the picture of `options`' window cannot be drawn, or "" when it can: a
// side that is not above zero. `name` names the window.
std::string window_problem(const Options& options, const std::string& name) {
  const engine::Window nearest = engine::double_window(options.window);
  for (const FieldLimit* side : {&limits[1], &limits[3]}) {
    const engine::BigFloat& value = options.window.*side->field;
    if (!(value > engine::BigFloat(0.0)))
      return name + " " + side->name + " " + number_text(nearest.*side->nearest) +
             ": a window's sides are above zero";
  }
  return "";
}

}  // namespace

Result<CommandLine> read_command_line(int argc, const char* const* argv) {
  CommandLine line;
  Given given;
  Parser parser(argc, argv);
  if (Result<> parsed = parser.parse(line, given); !parsed) return parsed.problem();
  if (line.request != Request::render) return line;
  Options& options = line.options;
  if (given.join) {
    if (Result<> joined = check_join(options, given); !joined) return joined.problem();
    line.request = Request::join;
    return line;
  }
  if (Result<> recalled = recall(options, given); !recalled) return recalled.problem();
  options.zoom = given.zoom_to_given;
  if (Result<> checked = check(options, given); !checked) return checked.problem();
  if (options.zoom)
    if (Result<> derived = derive_film(options, given); !derived) return derived.problem();
  derive_window(options, given, line.warnings);
  const std::string problem =
      options.zoom ? zoom_problem(film_zoom(options)) : window_problem(options, given.window_name);
  if (!problem.empty()) return Problem{problem};
  return line;
}
