// SPDX-License-Identifier: GPL-3.0-or-later
// The parts' ranges and names, their records written and read back as
// strictly as the command line reads, and the set of parts checked before a
// join: whatever is at fault is told in one line, and the first fault found
// is the one told, in the order a user mends them (a file that is no part,
// then one of another film, then a part given twice, then those missing).
#include "cli/parts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "cli/optiontable.h"
#include "record/numbers.h"
#include "record/quoting.h"

namespace {

constexpr char record_heading[] = "vortalis-render part";
constexpr char part_marker[] = ".part-";
// Runs of missing parts named in the line that tells of them; more are counted.
constexpr size_t most_runs_named = 4;

// The value of the line "name: value" of a record; nullopt without one.
std::optional<std::string> record_line(const std::string& text, const std::string& name) {
  // The search starts with the newline before the name, so a name inside another line's value does
  // not match. The first line, the heading, can never be found this way.
  const std::string start = "\n" + name + ": ";
  const size_t at = text.find(start);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + start.size();
  // A last line without a newline makes find return npos, and min then takes the end of the text
  // instead.
  return text.substr(from, std::min(text.find('\n', from), text.size()) - from);
}

// "A WORD B" read as two whole numbers within their ranges.
std::optional<std::pair<int, int>> read_pair(const std::string& text, const std::string& word,
                                             int highest) {
  // Split at the first occurrence of `word`: "3 of 12" with " of " gives 3 and 12. The
  // out_of_range flag is not looked at, so the caller learns only that the pair was not read.
  const size_t at = text.find(word);
  if (at == std::string::npos) return std::nullopt;
  bool out_of_range = false;
  const std::optional<int> a = read_integer(text.substr(0, at), 0, highest, out_of_range);
  const std::optional<int> b = read_integer(text.substr(at + word.size()), 0, highest, out_of_range);
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

// Pads with zeros on the left, 3 at width 2 giving "03"; a number already wider is left whole.
std::string digits_of(int number, int width) {
  std::string text = std::to_string(number);
  if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), '0');
  return text;
}

// "A", "A and B", "A, B and C"
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t k = 0; k < items.size(); ++k)
    text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
  return text;
}

// The set's film: the identity and count of parts that `film` names, or
// that most of the given parts share (the first such at a tie). Of each,
// the first part that has it.
struct Film {
  std::string film;
  int parts = 0, frames = 0;
  // The frame count must agree too, since the same part number of another frame count covers other
  // frames.
  bool holds(const PartRecord& record) const {
    return record.film == film && record.parts == parts && record.frames == frames;
  }
};

// Every record must hold a value, which order_parts checks first. Returns nullopt when nothing is
// given or no part has the identity asked for.
std::optional<Film> film_of(const std::vector<GivenPart>& given, const std::string& film) {
  std::map<std::tuple<std::string, int, int>, size_t> counts;
  std::optional<Film> best;
  size_t best_count = 0;
  for (const GivenPart& part : given) {
    const PartRecord& r = *part.record;
    if (!film.empty() && r.film != film) continue;
    const size_t count = ++counts[{r.film, r.parts, r.frames}];
    // Strictly greater, so the group that reaches the highest count first stays: for parts of
    // films A, B, B, A that is B.
    if (count > best_count) {
      best_count = count;
      best = Film{r.film, r.parts, r.frames};
    }
  }
  return best;
}

// "12 to 23", or "5" for one frame.
std::string range_numbers(const FrameRange& range) {
  if (range.count == 1) return std::to_string(range.first);
  return std::to_string(range.first) + " to " + std::to_string(range.last());
}

// The parts of `film` that no file gave, as the line that tells of them
// says them: "part 2" or "parts 1 and 3 to 5", and "frames 24 to 35";
// none when `parts` is empty.
struct Missing {
  std::string parts, frames;
  int count = 0;
};

// Walks the parts once and gathers neighbouring gaps into runs. With 5 parts of 60 frames and only
// 0 and 2 present, it gives "parts 1 and 3 to 4" and "frames 12 to 23 and 36 to 59". With nothing
// missing the texts are still "parts " and "frames ", so callers go by `count`.
Missing missing_parts(const Film& film, const std::vector<bool>& present) {
  std::vector<std::string> parts, frames;
  Missing missing;
  int lacking = 0;
  size_t runs = 0;
  for (int part = 0; part < film.parts;) {
    if (present[size_t(part)]) {
      ++part;
      continue;
    }
    int end = part;
    while (end < film.parts && !present[size_t(end)]) ++end;
    const FrameRange first = part_frames(part, film.parts, film.frames),
                     last = part_frames(end - 1, film.parts, film.frames);
    // Parts are consecutive, so a run's frames go from its first part's first to its last part's
    // last without a gap.
    const FrameRange run{first.first, last.last() - first.first + 1};
    missing.count += end - part;
    lacking += run.count;
    // The increment happens for every run, named or not, so that the surplus can be told below:
    // six runs give four names and "2 more".
    if (runs++ < most_runs_named) {
      // A FrameRange serves here for part numbers, only to have them worded the same way.
      parts.push_back(range_numbers(FrameRange{part, end - part}));
      frames.push_back(range_numbers(run));
    }
    part = end;
  }
  if (runs > most_runs_named) {
    parts.push_back(std::to_string(runs - most_runs_named) + " more");
    frames.push_back("more");
  }
  missing.parts = (missing.count == 1 ? "part " : "parts ") + listed(parts);
  missing.frames = (lacking == 1 ? "frame " : "frames ") + listed(frames);
  return missing;
}

}  // namespace

FrameRange part_frames(int part, int parts, int frames) {
  // Each part ends where the next one starts, so rounding down leaves neither gap nor overlap: 10
  // frames in 3 parts start at 0, 3 and 6 and hold 3, 3 and 4. The product is taken in 64 bits
  // because k * frames may exceed an int. `parts` must not be 0.
  const auto start = [&](int k) { return int(int64_t(k) * frames / parts); };
  return FrameRange{start(part), start(part + 1) - start(part)};
}

FrameRange frames_made(const Options& options) {
  // No parts means the whole film, and must be caught before part_frames divides by the count.
  if (options.parts == 0) return FrameRange{0, options.frame_count};
  return part_frames(options.part, options.parts, options.frame_count);
}

// "out/film.mp4", part 3 of 12, becomes "out/film.part-03-of-12.mp4". The equal width of K makes
// the order of the names the order of the parts.
std::string part_name(const std::string& film, int part, int parts, const std::string& directory) {
  const size_t slash = film.rfind('/');
  const std::string base = slash == std::string::npos ? film : film.substr(slash + 1);
  const std::string place = directory.empty() && slash != std::string::npos
                                ? film.substr(0, slash + 1)
                                : directory;
  // The dot is sought in the base name alone, so one in a directory's name is not taken for the
  // extension.
  const size_t dot = base.rfind('.');
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : base.substr(dot);
  return place + stem + part_marker +
         digits_of(part, int(std::to_string(std::max(parts - 1, 0)).size())) + "-of-" +
         std::to_string(parts) + extension;
}

bool is_part_name(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A dot at 0 must be refused here, or dot - 1 below would wrap around.
  if (dot == std::string::npos || dot == 0) return false;
  // The marker has to begin before the last dot, and its own only dot is its first character, so
  // the last dot lies past the whole marker and the length below cannot go negative. A marker at 0
  // would leave no film name.
  const size_t marker = name.rfind(part_marker, dot - 1);
  if (marker == std::string::npos || marker == 0) return false;
  const std::string numbers = name.substr(marker + sizeof part_marker - 1,
                                          dot - marker - (sizeof part_marker - 1));
  // Only the shape is tested: K is not compared with N, which is left to the record inside the
  // file.
  const size_t of = numbers.find("-of-");
  return of != std::string::npos && is_digits(numbers.substr(0, of)) &&
         is_digits(numbers.substr(of + 4));
}

std::string part_path(const Options& options) {
  return part_name(options.output, options.part, options.parts,
                   options.keep.empty() ? "" : options.keep + "/");
}

// The range is computed from the numbers and not passed in, so the two cannot disagree.
PartRecord part_record(int part, int parts, int frames, const std::string& film) {
  return PartRecord{part, parts, frames, part_frames(part, parts, frames), film};
}

// Part 3 of 12 of a 144-frame film gets the lines "part: 3 of 12" and "frames: 36 to 47 of 144".
// read_part_record parses exactly these words, so change both together.
std::string part_record_text(const PartRecord& record) {
  std::string text = std::string(record_heading) + "\npart: " + std::to_string(record.part) +
                     " of " + std::to_string(record.parts) + "\nframes: " +
                     std::to_string(record.range.first) + " to " +
                     std::to_string(record.range.last()) + " of " + std::to_string(record.frames);
  // An empty identity leaves the line out, because the reader refuses a film line without a value.
  if (!record.film.empty()) text += "\nfilm: " + record.film;
  return text;
}

// rfind from position 0 compares at the start only and does not search the rest of the text.
bool is_part_record(const std::string& text) { return text.rfind(record_heading, 0) == 0; }

Result<PartRecord> read_part_record(const std::string& text) {
  if (!is_part_record(text)) return Problem{"it holds no record of a part"};
  // The problems begin with "its" or "it" because order_parts puts the file's name before them.
  const auto unreadable = [](const char* name, const std::optional<std::string>& line) {
    return Problem{line ? std::string("its ") + name + " line " + quoted(*line) + " cannot be read"
                        : std::string("its record has no ") + name + " line"};
  };
  const std::optional<std::string> part_line = record_line(text, "part"),
                                   frames_line = record_line(text, "frames");
  const std::optional<std::pair<int, int>> part =
      part_line ? read_pair(*part_line, " of ", most_frames) : std::nullopt;
  // Parts count from 0, so "12 of 12" is refused.
  if (!part || part->second < 1 || part->first >= part->second)
    return unreadable("part", part_line);
  // Split at the last " of ": "36 to 47 of 144" leaves "36 to 47" for the range and "144" for the
  // film's frames.
  const size_t of = frames_line ? frames_line->rfind(" of ") : std::string::npos;
  const std::optional<std::pair<int, int>> range =
      of != std::string::npos ? read_pair(frames_line->substr(0, of), " to ", most_frames)
                              : std::nullopt;
  bool out_of_range = false;
  const std::optional<int> frames =
      of != std::string::npos
          ? read_integer(frames_line->substr(of + 4), least_frames, most_frames, out_of_range)
          : std::nullopt;
  // More parts than frames would leave some part without a frame.
  if (!range || !frames || part->second > *frames) return unreadable("frames", frames_line);
  // The range is worked out afresh and compared with the one written: part 3 of 12 of 144 frames
  // that claims 35 to 47 is refused, as it must hold 36 to 47.
  PartRecord record = part_record(part->first, part->second, *frames, "");
  if (record.range.first != range->first || record.range.last() != range->second)
    return Problem{"its record gives it " + frames_text({range->first, range->second - range->first + 1}) +
                   ", which are not those of part " + std::to_string(record.part) + " of " +
                   std::to_string(record.parts)};
  // The film line may be absent, which leaves the identity empty.
  if (const std::optional<std::string> film = record_line(text, "film")) {
    if (film->empty()) return unreadable("film", film);
    record.film = *film;
  }
  return record;
}

Result<std::vector<size_t>> order_parts(const std::vector<GivenPart>& given,
                                        const std::string& film) {
  // All records are checked before anything else, since everything below dereferences them.
  for (const GivenPart& part : given)
    if (!part.record) return Problem{quoted(part.name) + " " + part.record.problem().text};
  const std::optional<Film> set = film_of(given, film);
  if (!set)
    return Problem{given.empty() ? "no parts to join"
                                 : quoted(given.front().name) + " is a part of another film"};
  // The part that messages compare others with. It is always found, because film_of took the set
  // from one of the given parts.
  const GivenPart* model = nullptr;
  for (const GivenPart& part : given)
    if (set->holds(*part.record)) {
      model = &part;
      break;
    }
  // given.size() is no valid index and only fills the places until a part takes them.
  std::vector<size_t> order(size_t(set->parts), given.size());
  std::vector<bool> present(size_t(set->parts));
  // Worked out ahead of the other checks, so that a message about a stray part can also say which
  // frames the film lacks.
  for (const GivenPart& part : given)
    if (set->holds(*part.record)) present[size_t(part.record->part)] = true;
  const Missing missing = missing_parts(*set, present);
  const std::string lacks = missing.count == 0 ? "" : ": the film lacks " + missing.frames;
  for (const GivenPart& part : given) {
    const PartRecord& r = *part.record;
    if (set->holds(r)) continue;
    // With `film` given, the parts are measured against that identity, so no other file is named
    // for comparison.
    if (r.film != set->film)
      return Problem{quoted(part.name) + " is a part of another film" +
                     (film.empty() ? " than " + quoted(model->name) : std::string()) + lacks};
    return Problem{quoted(part.name) + " is part " + std::to_string(r.part) + " of " +
                   std::to_string(r.parts) + " of this film, " + quoted(model->name) + " one of " +
                   std::to_string(set->parts) + ": the parts of a join are cut alike" + lacks};
  }
  // Used a second time, now to notice doubles. Every part left belongs to the set, so its number
  // is within both vectors.
  std::fill(present.begin(), present.end(), false);
  for (size_t k = 0; k < given.size(); ++k) {
    const PartRecord& r = *given[k].record;
    size_t& place = order[size_t(r.part)];
    // `place` still holds the index of the earlier part of this number, which lets the message
    // name both files.
    if (present[size_t(r.part)])
      return Problem{given[place].name == given[k].name
                         ? quoted(given[k].name) + " is given twice"
                         : quoted(given[place].name) + " and " + quoted(given[k].name) +
                               " are both part " + std::to_string(r.part) + " of " +
                               std::to_string(r.parts) + " (" + frames_text(r.range) + ")"};
    present[size_t(r.part)] = true;
    place = k;
  }
  if (missing.count > 0)
    return Problem{missing.parts + " of " + std::to_string(set->parts) +
                   (missing.count == 1 ? " is" : " are") + " missing" + lacks};
  // Here every place is filled once. The values index `given`: parts given as 2, 0, 1 return 1, 2,
  // 0.
  return order;
}

std::string frames_text(const FrameRange& range) {
  return (range.count == 1 ? "frame " : "frames ") + range_numbers(range);
}
