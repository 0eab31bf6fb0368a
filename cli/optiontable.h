// SPDX-License-Identifier: GPL-3.0-or-later
// The options' tables: the output formats, the integer options and their
// ranges, the window's four values and their limits, the names that
// --scheme and --ease take. Each range and name is written once, here: the
// command line reads by them, and the help, the messages and the picture's
// record take their words and numbers from them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "engine/catalogue.h"
#include "engine/wide_window.h"
#include "record/record.h"

inline constexpr int least_frames = 2;
inline constexpr int least_crf = 0;

struct FormatInfo {
  Format format;
  const char* extension;  // matched in any case
  const char* name;
  const char* article;           // before the name: "an MP4"
  int highest_crf, default_crf;  // films coded with a quality setting; 0 for the others
};

// clang-format off
inline constexpr FormatInfo formats[] = {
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

// The format an output name asks for by its extension.
std::optional<Format> format_of(const std::string& name);

inline constexpr const FormatInfo& mp4_info = format_info(Format::mp4);
inline constexpr const FormatInfo& webm_info = format_info(Format::webm);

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
inline constexpr IntegerOption integer_options[] = {
  // name        field                        film only  ranges
  {"--rotate",  &Options::rotate,            false,     {{0, rotations - 1, ""}}},
  {"--cycle",   &Options::cycle,             false,     {{1, largest_cycle, " frames"},
                                                         {1, most_cycle_steps,
                                                          " steps in a zoom"}}},
  {"--threads", &Options::threads,           false,     {{1, most_threads, ""}}},
  {"--steps",   &Options::steps,             false,     {{engine::least_step_limit,
                                                          engine::most_step_limit, ""}}},
  {"--frames",  &Options::frame_count,       true,      {{least_frames, most_frames, ""}}},
  {"--fps",     &Options::frames_per_second, true,      {{1, most_frames_per_second,
                                                           " frames a second"}}},
  {"--crf",     &Options::crf,               true,      {{least_crf, mp4_info.highest_crf,
                                                          " for MP4"},
                                                         {least_crf, webm_info.highest_crf,
                                                          " for WebM"}}},
  {"--parts",   &Options::parts,             true,      {{1, most_frames, ""}}},
};
// clang-format on

const IntegerOption& integer_option(std::string_view name);

// "0 to 254"
std::string range_text(const Range& range);
// "0 to 51 for MP4, 0 to 63 for WebM"
std::string ranges_text(const IntegerOption& option);

inline constexpr Name eases[] = {{"none", int(engine::Ease::none)},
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

// The formulas' letters: "a to x".
std::string letters_text();
