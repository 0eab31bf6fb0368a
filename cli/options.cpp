// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, read in three passes: parsed (each option and its
// value, with the ranges of the option itself), checked (the options
// together: formats, lengths, what only a zoom takes) and derived (the frame
// count, the default quality, the window within the dialogue's limits and
// the depth that the number types reach). Between the first two, --from
// fills in from its picture's record what the command line left out.
//
// Each range is written once, in the tables below, and the help text and
// the messages take their numbers from there.
//
// Numbers are read strictly: an integer is digits only, a window value is a
// decimal number (sign, digits, point, exponent) of up to 200 significant
// digits read exactly by read_decimal (engine/decimal.h), and the seconds of
// --duration are read to their end by strtod in the C locale; "inf", "nan"
// and hex forms are refused. Nothing is half-read: "640x480px" or "3.2.1" is
// a mistake, not 640 x 480 or 3.2.
//
// A window is limited as the dialogue limits its doubles, by the values'
// leading doubles, and is then held as those doubles wherever they draw its
// picture, so that every such picture, its record and its film are what
// they were when windows were doubles.
#include "cli/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/gifwriter.h"
#include "cli/picture_threads.h"
#include "cli/pngreader.h"
#include "cli/stillnames.h"
#include "engine/catalogue.h"
#include "engine/decimal.h"
#include "engine/palette.h"
#include "engine/wide_window.h"

namespace {

using engine::QuadDouble;
using std::string_view;

std::string text_of(int value) { return std::to_string(value); }

std::string size_text(int width, int height) { return text_of(width) + "x" + text_of(height); }

// `pattern` with each "{}" replaced by the next of `values`.
std::string fill(string_view pattern, std::initializer_list<std::string> values) {
  std::string text;
  const std::string* value = values.begin();
  for (size_t at = 0; at < pattern.size(); ++at) {
    if (pattern.compare(at, 2, "{}") == 0 && value != values.end()) {
      text += *value++;
      ++at;
    } else {
      text += pattern[at];
    }
  }
  return text;
}

std::string quoted(string_view text) { return "'" + std::string(text) + "'"; }

// "a to x"
std::string letters_text() {
  return std::string(1, engine::catalogue[0].letter) + " to " +
         engine::catalogue[engine::formula_count - 1].letter;
}

// ---- The tables --------------------------------------------------------------------

constexpr int least_frames = 2;
constexpr int least_crf = 0;

struct FormatInfo {
  Format format;
  const char* extension;  // matched in any case
  const char* name;
  const char* article;           // before the name: "an MP4"
  int highest_crf, default_crf;  // films coded with a quality setting; 0 for the others
};

// clang-format off
constexpr FormatInfo formats[] = {
  // format        extension  name    article  highest crf  default crf
  {Format::png,  ".png",    "PNG",  "a",      0,           0},
  {Format::gif,  ".gif",    "GIF",  "a",      0,           0},
  {Format::mp4,  ".mp4",    "MP4",  "an",    51,          20},
  {Format::webm, ".webm",   "WebM", "a",     63,          31},
};
// clang-format on

constexpr const FormatInfo& format_info(Format format) {
  for (const FormatInfo& info : formats)
    if (info.format == format) return info;
  return formats[0];
}

constexpr const FormatInfo& mp4 = format_info(Format::mp4);
constexpr const FormatInfo& webm = format_info(Format::webm);

// The values an integer option takes; an option that takes another range in
// a zoom or for another format has two, the widest reading both.
struct Range {
  int lowest, highest;
  const char* unit;  // told after the range: " frames a second"
};

struct IntegerOption {
  const char* name;
  int Options::*field;
  bool film_only;  // only a zoom takes it
  Range ranges[2];
};

// clang-format off
const IntegerOption integer_options[] = {
  // name        field                        film only  ranges
  {"--rotate",  &Options::rotate,            false,     {{0, rotations - 1, ""}}},
  {"--cycle",   &Options::cycle,             false,     {{1, largest_cycle, " frames"},
                                                         {1, most_cycle_steps,
                                                          " steps in a zoom"}}},
  {"--threads", &Options::threads,           false,     {{1, most_threads, ""}}},
  {"--frames",  &Options::frame_count,       true,      {{least_frames, most_frames, ""}}},
  {"--fps",     &Options::frames_per_second, true,      {{1, most_frames_per_second,
                                                           " frames a second"}}},
  {"--crf",     &Options::crf,               true,      {{least_crf, mp4.highest_crf, " for MP4"},
                                                         {least_crf, webm.highest_crf,
                                                          " for WebM"}}},
};
// clang-format on

const IntegerOption& integer_option(string_view name) {
  for (const IntegerOption& option : integer_options)
    if (name == option.name) return option;
  std::abort();
}

std::string range_text(const Range& range) {
  return text_of(range.lowest) + " to " + text_of(range.highest);
}

// "0 to 51 for MP4, 0 to 63 for WebM"
std::string ranges_text(const IntegerOption& option) {
  std::string text;
  for (const Range& range : option.ranges) {
    if (range.unit == nullptr) break;
    if (!text.empty()) text += ", ";
    text += range_text(range) + range.unit;
  }
  return text;
}

struct FieldLimit {
  const char* name;
  QuadDouble engine::WideWindow::*field;
  engine::Limit limit;
};

// clang-format off
const FieldLimit limits[] = {
  // name       field                         limit
  {"XCORNER", &engine::WideWindow::xcorner, engine::xcorner_limit},
  {"XSIDE",   &engine::WideWindow::xside,   engine::xside_limit},
  {"YCORNER", &engine::WideWindow::ycorner, engine::ycorner_limit},
  {"YSIDE",   &engine::WideWindow::yside,   engine::yside_limit},
};
// clang-format on

struct Name {
  const char* word;
  int value;
};

const Name schemes[] = {{"standard", int(engine::Scheme::standard)},
                        {"level", int(engine::Scheme::level_decomposition)}};
const Name eases[] = {{"none", int(engine::Ease::none)},
                      {"in", int(engine::Ease::in)},
                      {"out", int(engine::Ease::out)},
                      {"in-out", int(engine::Ease::in_out)}};

// "none, in, out or in-out"
template <size_t count>
std::string choices_text(const Name (&names)[count]) {
  std::string text;
  for (size_t k = 0; k < count; ++k)
    text += (k == 0 ? "" : k + 1 == count ? " or " : ", ") + std::string(names[k].word);
  return text;
}

template <size_t count>
const char* word_of(const Name (&names)[count], int value) {
  for (const Name& name : names)
    if (name.value == value) return name.word;
  return "";
}

// ---- Numbers -------------------------------------------------------------------

bool is_digits(string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole number of digits only within `low` to `high`; nullopt when it is
// none, with `out_of_range` set when it is a number (a negative one too).
std::optional<int> read_integer(string_view text, int low, int high, bool& out_of_range) {
  out_of_range = text.size() > 1 && text[0] == '-' && is_digits(text.substr(1));
  if (!is_digits(text)) return std::nullopt;
  out_of_range = true;
  // Leading zeros aside, more than nine digits is out of any range here.
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 9) return std::nullopt;
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  if (number < low || number > high) return std::nullopt;
  out_of_range = false;
  return number;
}

// A decimal number read whole into a double; the problem names it, and the
// caller says what it was for.
Result<double> read_double(const std::string& text) {
  const Problem malformed{"malformed number " + quoted(text)};
  if (text.empty()) return malformed;
  for (char c : text)
    if (std::strchr("0123456789+-.eE", c) == nullptr) return malformed;
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(number)) return malformed;
  // Past the smallest double strtod gives 0 or a rounded denormal.
  if (errno == ERANGE)
    return Problem{"number " + quoted(text) + " is nearer 0 than a double can tell"};
  return number;
}

// The digits of a decimal number's mantissa from its first that is not 0.
int significant_digits(string_view text) {
  int count = 0;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if ((c >= '1' && c <= '9') || (c == '0' && count > 0)) ++count;
  }
  return count;
}

// A window value read whole, every digit carried; the problem names it, and
// the caller says what it was for.
Result<QuadDouble> read_window_value(const std::string& text) {
  // Shown shortened: the line stays one line of a terminal.
  constexpr size_t shown = 24;
  const std::string named = quoted(text.size() > shown ? text.substr(0, shown) + "..." : text);
  if (const int digits = significant_digits(text); digits > most_window_digits)
    return Problem{
        fill("number {} has {} significant digits, more than the {} that a window "
             "value may have,",
             {named, text_of(digits), text_of(most_window_digits)})};
  const engine::DecimalReading reading = engine::read_decimal(text);
  if (reading) return reading.value;
  if (string_view(reading.problem) == "out of range")
    return Problem{"number " + named + " is too large or too near 0 to read"};
  return Problem{"malformed number " + named};
}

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

// Whether `text` names an option, where a number may also stand: a long
// option, or one of the short ones. "-inf" is a number, if a malformed one.
bool names_option(string_view text) {
  return text.rfind("--", 0) == 0 || text == "-o" || text == "-q" || text == "-h";
}

// ---- Parsed ------------------------------------------------------------------------

// What the command line gave beyond the options themselves, for the checks.
struct Given {
  bool formula = false;
  bool has_window = false;
  QuadDouble window[4] = {};
  bool zoom_to_given = false;
  QuadDouble zoom_to[4] = {};
  std::string window_name = "--window", zoom_to_name = "--zoom-to";  // in the messages
  double duration_s = 0;
  bool frames = false;
  bool crf = false;
  std::string film_option;  // the last option that only a zoom takes
  // Beside --from: whether the command line gave what the record also holds.
  std::string from;  // the picture's file; "" for none
  bool scheme = false, inversion = false, rotate = false, size = false;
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
  Result<> read_duration(Given& given);
  Result<> read_integer_option(const IntegerOption& option, Options& options);
  Result<> read_window(QuadDouble window[4]);
  Result<> read_size(Options& options);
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

Result<> Parser::parse_option(CommandLine& line, Given& given) {
  Options& options = line.options;
  for (const IntegerOption& option : integer_options) {
    if (option_ != option.name) continue;
    if (option.film_only) given.film_option = option_;
    given.frames = given.frames || option.field == &Options::frame_count;
    given.crf = given.crf || option.field == &Options::crf;
    given.rotate = given.rotate || option.field == &Options::rotate;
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
    return read_duration(given);
  } else if (option_ == "--size") {
    given.size = true;
    return read_size(options);
  } else if (option_ == "--from") {
    const Result<std::string> name = value("--from needs a PNG file that vortalis-render made");
    if (!name || name->empty()) return Problem{"--from needs a PNG file that vortalis-render made"};
    given.from = *name;
  } else if (option_ == "-o" || option_ == "--output") {
    const Result<std::string> name = value(option_ + " needs a file name");
    if (!name || name->empty()) return Problem{option_ + " needs a file name"};
    options.output = *name;
  } else if (option_ == "--inversion" || option_ == "--force" || option_ == "-q" ||
             option_ == "--quiet") {
    if (Result<> none = no_value(); !none) return none;
    if (option_ == "--inversion") {
      options.invflag = 1;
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

Result<> Parser::read_duration(Given& given) {
  const Result<std::string> seconds = value("--duration needs a number of seconds");
  if (!seconds) return seconds.problem();
  const Result<double> number = read_double(*seconds);
  if (!number) return Problem{number.problem().text + " for --duration (seconds)"};
  if (!(*number > 0))
    return Problem{"--duration " + *seconds + ": a film lasts more than 0 seconds"};
  given.duration_s = *number;
  return {};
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
    return Problem{out_of_range ? option_ + " " + *text + " out of range (" + ranges + ")"
                                : "malformed number " + quoted(*text) + " for " + option_ + " (" +
                                      ranges + ")"};
  options.*option.field = *number;
  return {};
}

const char* const counted[] = {"none", "one", "two", "three"};

// The four numbers of --window or --zoom-to, in the limits' order.
Result<> Parser::read_window(QuadDouble window[4]) {
  if (attached_) return Problem{option_ + " takes its four numbers as separate arguments"};
  for (int k = 0; k < 4; ++k) {
    if (next_ >= argc_ || names_option(argv_[next_]))
      return Problem{option_ + " takes four numbers, XCORNER XSIDE YCORNER YSIDE, and got " +
                     counted[k]};
    const Result<QuadDouble> read = read_window_value(argv_[next_++]);
    if (!read) return Problem{read.problem().text + " for " + limits[k].name + " in " + option_};
    window[k] = *read;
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
    return Problem{"size " + *text + " out of range: each side is 1 to " + text_of(largest_side) +
                   " pixels"};
  options.width = *width;
  options.height = *height;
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

// The picture that a PNG file records of itself, as describe_picture wrote it.
struct Recorded {
  int choice = 0;
  engine::Scheme scheme = engine::Scheme::standard;
  int invflag = 0;
  QuadDouble window[4] = {};
  int rotate = 0;
  int width = 0, height = 0;
};

// The value of the line "name: value" of a record; nullopt without one.
std::optional<std::string> recorded_line(const std::string& record, const std::string& name) {
  const std::string start = name + ": ";
  for (size_t at = 0; at < record.size();) {
    const size_t end = std::min(record.find('\n', at), record.size());
    if (record.compare(at, start.size(), start) == 0)
      return record.substr(at + start.size(), end - at - start.size());
    at = end + 1;
  }
  return std::nullopt;
}

// The recorded lines read into `recorded`; the problem names the line that
// is missing or cannot be read.
Result<> read_recorded_lines(const std::string& record, Recorded& recorded) {
  std::optional<std::string> lines[4];
  const char* const names[] = {"formula", "scheme", "inversion", "window"};
  for (int k = 0; k < 4; ++k)
    if (!(lines[k] = recorded_line(record, names[k])))
      return Problem{fill("no {} line", {names[k]})};
  const auto unreadable = [](const char* name, const std::string& value) {
    return Problem{fill("its {} line {} cannot be read", {name, quoted(value)})};
  };
  const engine::Formula* formula = nullptr;
  for (const engine::Formula& f : engine::catalogue)
    if (*lines[0] == std::string(1, f.letter) + " (" + f.name + ")") formula = &f;
  if (formula == nullptr) return unreadable(names[0], *lines[0]);
  recorded.choice = formula->choice;
  const Name* scheme = nullptr;
  for (const Name& name : schemes)
    if (*lines[1] == name.word) scheme = &name;
  if (scheme == nullptr) return unreadable(names[1], *lines[1]);
  recorded.scheme = engine::Scheme(scheme->value);
  if (*lines[2] != "on" && *lines[2] != "off") return unreadable(names[2], *lines[2]);
  recorded.invflag = *lines[2] == "on" ? 1 : 0;
  std::istringstream values(*lines[3] + " ");
  for (QuadDouble& value : recorded.window) {
    std::string word;
    const Result<QuadDouble> read =
        std::getline(values, word, ' ') ? read_window_value(word) : Problem{};
    if (!read) return unreadable(names[3], *lines[3]);
    value = *read;
  }
  if (values.peek() != std::char_traits<char>::eof()) return unreadable(names[3], *lines[3]);
  const std::optional<std::string> rotation = recorded_line(record, "rotation");
  bool out_of_range = false;
  const std::optional<int> rotate =
      rotation ? read_integer(*rotation, 0, rotations - 1, out_of_range) : std::nullopt;
  if (!rotate) return rotation ? unreadable("rotation", *rotation) : Problem{"no rotation line"};
  recorded.rotate = *rotate;
  return {};
}

// The picture recorded in the PNG file at `path`.
Result<Recorded> read_recorded(const std::string& path) {
  const Result<PngRecord> png = read_png_record(path);
  if (!png) return png.problem();
  if (png->description.rfind("vortalis-render ", 0) != 0)
    return Problem{path + " holds no record of a picture that vortalis-render made"};
  Recorded recorded;
  if (Result<> read = read_recorded_lines(png->description, recorded); !read)
    return Problem{path + " holds a damaged record of its picture: " + read.problem().text};
  if (png->width > largest_side || png->height > largest_side)
    return Problem{fill("{} is {}, larger than vortalis-render makes its pictures",
                        {path, size_text(png->width, png->height)})};
  recorded.width = png->width;
  recorded.height = png->height;
  return recorded;
}

// The picture of --from where the command line leaves it out: its formula,
// inversion and window always, as the picture or as the end of a zoom; its
// scheme, rotation and size unless they are given.
Result<> recall(Options& options, Given& given) {
  if (given.from.empty()) return {};
  const std::string gives = "--from gives the formula, the inversion and the window: leave out ";
  if (given.formula) return Problem{gives + "--formula"};
  if (given.inversion) return Problem{gives + "--inversion"};
  if (given.zoom_to_given) return Problem{"--from gives the end of the zoom: leave out --zoom-to"};
  const bool film = given.frames || given.duration_s > 0;
  if (given.has_window && !film)
    return Problem{gives + "--window, or zoom from it to the picture with --frames or --duration"};
  const Result<Recorded> recorded = read_recorded(given.from);
  if (!recorded) return recorded.problem();
  options.choice = recorded->choice;
  given.formula = true;
  options.invflag = recorded->invflag;
  if (!given.scheme) options.scheme = recorded->scheme;
  if (!given.rotate) options.rotate = recorded->rotate;
  if (!given.size) {
    options.width = recorded->width;
    options.height = recorded->height;
  }
  const std::string name = "the window of " + given.from;
  std::copy_n(recorded->window, 4, film ? given.zoom_to : given.window);
  (film ? given.zoom_to_given : given.has_window) = true;
  (film ? given.zoom_to_name : given.window_name) = name;
  return {};
}

// ---- Checked -----------------------------------------------------------------------

// The format an output name asks for.
std::optional<Format> format_of(const std::string& name) {
  for (const FormatInfo& info : formats)
    if (ends_with(name, info.extension)) return info.format;
  return std::nullopt;
}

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
    return Problem{"--cycle " + text_of(options.cycle) + " out of range (" +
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

Result<> check_zoom(const Options& options, const Given& given) {
  if (Result<> output = check_zoom_output(options); !output) return output;
  if (given.frames == (given.duration_s > 0))
    return Problem{given.frames ? "--duration and --frames both give the length: give one"
                                : "a zoom needs its length: --duration SECONDS or --frames N"};
  if (options.format == Format::gif && !options.stills &&
      options.frames_per_second > most_gif_frames_per_second)
    return Problem{
        fill("--fps {} is too fast for a GIF: its delays are in hundredths of a second, "
             "and viewers slow those under 2; at most {}",
             {text_of(options.frames_per_second), text_of(most_gif_frames_per_second)})};
  const FormatInfo& format = format_info(options.format);
  if (given.crf) {
    if (!is_video(options.format) || options.stills)
      return Problem{"--crf sets the quality of an MP4 or WebM film"};
    if (options.crf > format.highest_crf)
      return Problem{fill(
          "--crf {} out of range for {} ({} to {})",
          {text_of(options.crf), format.name, text_of(least_crf), text_of(format.highest_crf)})};
  }
  const int longer = std::max(options.width, options.height),
            shorter = std::min(options.width, options.height);
  if (longer > film_longer_side || shorter > film_shorter_side)
    return Problem{fill(
        "size {} is too large for a zoom: at most {} or {}",
        {size_text(options.width, options.height), size_text(film_longer_side, film_shorter_side),
         size_text(film_shorter_side, film_longer_side)})};
  if (options.format == Format::mp4 && !options.stills &&
      (options.width % 2 != 0 || options.height % 2 != 0))
    return Problem{
        fill("size {}: an MP4 film needs even sides, since yuv420p keeps its colours at "
             "half size; use {}",
             {size_text(options.width, options.height),
              size_text(options.width + options.width % 2, options.height + options.height % 2)})};
  for (int k = 0; k < 4; ++k) {
    const FieldLimit& limit = limits[k];
    const double leading = given.zoom_to[k].part[0];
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

// ---- Derived -----------------------------------------------------------------------

Result<> derive_film(Options& options, const Given& given) {
  if (!given.frames) {
    const double frames = std::round(given.duration_s * options.frames_per_second);
    if (frames < least_frames || frames > most_frames)
      return Problem{fill("--duration {} at {} frames a second makes {} frames; a zoom has {}",
                          {number_text(given.duration_s), text_of(options.frames_per_second),
                           number_text(frames), range_text(integer_option("--frames").ranges[0])})};
    options.frame_count = static_cast<int>(frames);
  }
  if (!given.crf && is_video(options.format)) options.crf = format_info(options.format).default_crf;
  options.zoom_to = {given.zoom_to[0], given.zoom_to[1], given.zoom_to[2], given.zoom_to[3]};
  return {};
}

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
engine::WideWindow as_drawn(const engine::WideWindow& window, int columns, int rows) {
  if (engine::precision_needed(window, columns, rows) == engine::Precision::doubles)
    return engine::wide_window(engine::double_window(window));
  return engine::canonical(window);
}

// The window within the dialogue's limits and as its picture draws it, each
// value the limits change told, and any stretching of the picture.
void derive_window(Options& options, const Given& given, std::vector<std::string>& warnings) {
  engine::WideWindow window =
      given.has_window
          ? engine::WideWindow{given.window[0], given.window[1], given.window[2], given.window[3]}
          : engine::wide_window(widened_default(options.choice, options.width, options.height));
  for (const FieldLimit& limit : limits) {
    const double leading = (window.*limit.field).part[0];
    const double limited = engine::limited(limit.limit, leading);
    if (limited == leading) continue;
    warnings.push_back(std::string(limit.name) + " " + number_text(leading) + " exceeds " +
                       number_text(limit.limit.bound) + " in magnitude: using " +
                       number_text(limited));
    window.*limit.field = QuadDouble(limited);
  }
  options.window = as_drawn(window, options.width, options.height);
  if (options.zoom) options.zoom_to = as_drawn(options.zoom_to, options.width, options.height);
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
// side that is not above zero, or pixels that even four doubles cannot tell
// apart. `name` names the window.
std::string window_problem(const Options& options, const std::string& name) {
  const engine::WideWindow& window = options.window;
  for (const FieldLimit* side : {&limits[1], &limits[3]}) {
    const double leading = (window.*side->field).part[0];
    if (!(leading > 0))
      return fill("{} {} {}: a window's sides are above zero",
                  {name, side->name, number_text(leading)});
  }
  if (engine::precision_needed(window, options.width, options.height) == engine::Precision::beyond)
    return fill(
        "{} is too deep for {}: four doubles, the widest numbers here, cannot tell its pixels "
        "apart (XSIDE {}, YSIDE {}); use a wider window or a smaller size",
        {name, size_text(options.width, options.height), number_text(window.xside.part[0]),
         number_text(window.yside.part[0])});
  return "";
}

// The --help text, its numbers each a "{}" filled in from the tables.
const char usage_pattern[] =
    "Usage: vortalis-render [options] -o FILE\n"
    "Renders one of the {} Newton's-method fractals of vortalis into a PNG or GIF\n"
    "file, or a zoom into one as an MP4, WebM or GIF film, with no window and no\n"
    "dialogue. An option's value is the next argument or follows an equals sign\n"
    "(--size=1920x1080), but for the four numbers of --window and --zoom-to.\n"
    "\n"
    "  --formula LETTER   the formula, {}, as in the fractal type menu (required,\n"
    "                     but with --from)\n"
    "  --scheme NAME      {} (the default) or {} (level decomposition)\n"
    "  --inversion        move each point by the inversion mapping first\n"
    "  --window XCORNER XSIDE YCORNER YSIDE\n"
    "                     the plane window, in the dialogue's order: the real part\n"
    "                     at the left edge, the width, the imaginary part at the top\n"
    "                     edge, the height. Left out, the formula group's default,\n"
    "                     widened to the picture's shape about its centre. The\n"
    "                     dialogue's limits apply (|XCORNER| <= {}, |XSIDE| <= {},\n"
    "                     |YCORNER| <= {}, |YSIDE| <= {}), with a warning for each\n"
    "                     value they change, and another when the picture is\n"
    "                     stretched. Each value is a decimal of up to {}\n"
    "                     significant digits, in e-notation too (7.5e-31), carried\n"
    "                     whole: doubles draw the picture where they tell its\n"
    "                     pixels apart, two, three or four doubles deeper, each\n"
    "                     slower than the one before, and deep pictures take more\n"
    "                     steps a pixel. The sides are above zero, and a window\n"
    "                     whose pixels four doubles cannot tell apart (under about\n"
    "                     {} at coordinates of magnitude 0.5 to 1) is refused\n"
    "  --from PICTURE.png the picture recorded in a PNG file that vortalis-render\n"
    "                     made: its formula, inversion and window, and its scheme,\n"
    "                     rotation and size unless given; with --frames or\n"
    "                     --duration, the end of a zoom from --window\n"
    "  --size WxH         picture size in pixels, each side 1 to {} ({})\n"
    "  --rotate N         colours as colour cycling shows them after N steps, {}\n"
    "                     (0, the palette as loaded)\n"
    "  --cycle FRAMES     write the colour cycling as a looping animated GIF of FRAMES\n"
    "                     frames ({}) of {} ms each, from the --rotate offset on\n"
    "  --threads N        threads that compute the picture, {} (default: one per\n"
    "                     processor it may use, one for a picture under {} pixels);\n"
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
    "                     in place, and the last frame is this window exactly;\n"
    "                     each frame is drawn in the number type it needs\n"
    "  --duration SECONDS the film's length, or\n"
    "  --frames N         its number of frames, {}\n"
    "  --fps N            frames a second, {} ({}); at most {} in a GIF\n"
    "  --ease NAME        {} (the default), {}, {} or {}: the zoom starts\n"
    "                     slowly, ends slowly, or both\n"
    "  --crf N            the film's quality, lower is better and larger: {} for\n"
    "                     MP4 ({}), {} for WebM ({})\n"
    "  --cycle STEPS      the colours turn STEPS steps of the colour cycling over the\n"
    "                     whole film, {} ({} is one whole turn)\n"
    "  -o FILE            FILE.mp4 is H.264 (yuv420p: even sides), FILE.webm VP9,\n"
    "                     FILE.gif an animated GIF89a; a name with a frame number,\n"
    "                     such as frame-%05d.png or frame-%d.gif, one picture a frame\n"
    "                     from 0 on, each the picture of --window at its frame's\n"
    "                     window (in its description). Up to {} either way\n"
    "\n"
    "Examples:\n"
    "  vortalis-render --formula a -o third.png\n"
    "  vortalis-render --formula v --scheme level --size 3840x2160 -o wallpaper.png\n"
    "  vortalis-render --formula h --inversion --window -6.4 12.8 -4.8 9.6 -o h.gif\n"
    "  vortalis-render --formula c --size 320x200 --cycle 255 -o cycling.gif\n"
    "  vortalis-render --formula a --window -2.1333333333333333 4.2666666666666667 \\\n"
    "                  -1.2 2.4 --zoom-to -0.7945 0.0016 -0.00045 0.0009 \\\n"
    "                  --duration 10 --ease in-out --size 1920x1080 -o zoom.mp4\n"
    "  vortalis-render --formula a --size 320x240 --window \\\n"
    "                  0.66058834187149243164234001856638612989466467446305829526 \\\n"
    "                  1e-30 0.81666666666666665186369300499962604166666666666666666667 \\\n"
    "                  7.5e-31 -o deep.png\n"
    "  vortalis-render --from deep.png --size 3840x2880 -o poster.png\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be written (nothing is left\n"
    "behind), 2 a mistake on the command line or an output that may not be made.\n";

}  // namespace

std::string usage_text() {
  const Range cycle_frames = integer_option("--cycle").ranges[0];
  const Range cycle_steps = integer_option("--cycle").ranges[1];
  // The smallest pixel that four doubles tell apart where the last place is
  // that of 0.5 to 1 (engine/wide_window.h).
  char finest[16];
  std::snprintf(finest, sizeof finest, "%.0e",
                std::ldexp(1.0, engine::wide_margin_bits -
                                    std::numeric_limits<double>::digits *
                                        engine::parts_of(engine::Precision::four_doubles)));
  return fill(usage_pattern, {text_of(engine::formula_count),
                              letters_text(),
                              schemes[0].word,
                              schemes[1].word,
                              number_text(limits[0].limit.bound),
                              number_text(limits[1].limit.bound),
                              number_text(limits[2].limit.bound),
                              number_text(limits[3].limit.bound),
                              text_of(most_window_digits),
                              finest,
                              text_of(largest_side),
                              size_text(default_width, default_height),
                              ranges_text(integer_option("--rotate")),
                              range_text(cycle_frames),
                              text_of(cycle_step_cs * 10),
                              ranges_text(integer_option("--threads")),
                              text_of(least_shared_pixels),
                              range_text(integer_option("--frames").ranges[0]),
                              range_text(integer_option("--fps").ranges[0]),
                              text_of(default_frames_per_second),
                              text_of(most_gif_frames_per_second),
                              eases[0].word,
                              eases[1].word,
                              eases[2].word,
                              eases[3].word,
                              range_text(integer_option("--crf").ranges[0]),
                              text_of(mp4.default_crf),
                              range_text(integer_option("--crf").ranges[1]),
                              text_of(webm.default_crf),
                              range_text(cycle_steps),
                              text_of(engine::cycle_ring_size),
                              size_text(film_longer_side, film_shorter_side)});
}

std::string number_text(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

Result<CommandLine> read_command_line(int argc, const char* const* argv) {
  CommandLine line;
  Given given;
  Parser parser(argc, argv);
  if (Result<> parsed = parser.parse(line, given); !parsed) return parsed.problem();
  if (line.request != Request::render) return line;
  Options& options = line.options;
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

engine::WideZoom film_zoom(const Options& options) {
  return engine::WideZoom{options.window, options.zoom_to, options.frame_count, options.ease};
}

std::string window_text(const engine::WideWindow& window, int columns, int rows) {
  const bool doubles =
      engine::precision_needed(window, columns, rows) == engine::Precision::doubles;
  std::string text;
  for (const FieldLimit& limit : limits) {
    // As double_window has it: the leading part of the canonical value.
    const QuadDouble value = engine::canonical(window.*limit.field);
    text += (text.empty() ? "" : " ") +
            (doubles ? number_text(value.part[0]) : engine::decimal_text(value));
  }
  return text;
}

std::string remake_command(const Options& options) {
  std::string command = "vortalis-render --formula ";
  command += static_cast<char>('a' + options.choice - 1);
  command += std::string(" --scheme ") + word_of(schemes, int(options.scheme));
  if (options.invflag != 0) command += " --inversion";
  command += " --window " + window_text(options.window, options.width, options.height);
  command += " --size " + size_text(options.width, options.height);
  command += " --rotate " + text_of(options.rotate);
  if (options.cycle > 0) command += " --cycle " + text_of(options.cycle);
  if (options.zoom) {
    command += " --zoom-to " + window_text(options.zoom_to, options.width, options.height);
    command += " --frames " + text_of(options.frame_count) + " --fps " +
               text_of(options.frames_per_second) + " --ease " + word_of(eases, int(options.ease));
    if (options.crf >= 0) command += " --crf " + text_of(options.crf);
  }
  return command;
}

std::string describe_picture(const Options& options) {
  const engine::Formula& f = engine::formula(options.choice);
  std::string text = "vortalis-render " VORTALIS_VERSION "\n";
  text += std::string("formula: ") + f.letter + " (" + f.name + ")\n";
  text += std::string("scheme: ") + word_of(schemes, int(options.scheme)) + "\n";
  text += options.invflag != 0 ? "inversion: on\n" : "inversion: off\n";
  text += "window: " + window_text(options.window, options.width, options.height) + "\n";
  text += "rotation: " + text_of(options.rotate) + "\n";
  text += "command: " + remake_command(options);
  return text;
}
