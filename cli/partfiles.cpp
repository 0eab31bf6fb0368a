// SPDX-License-Identifier: GPL-3.0-or-later
// A part is judged in three steps: what its file holds (no film, a whole
// film, a part with a damaged record, a part cut short), then its record
// against the others' (order_parts, cli/parts.h), then its coding against
// the first part's, since a stream copy cannot mix two codings.
#include "cli/partfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/film.h"
#include "cli/filmmodule.h"
#include "cli/optiontable.h"
#include "cli/record.h"
#include "record/quoting.h"

namespace {

// Whatever is not mp4 comes out as webm, so a GIF has to be dealt with before this is called, as
// read_contents and PartSet::join do.
Video video_of(Format format) { return format == Format::mp4 ? Video::mp4 : Video::webm; }

// What the file holds, in `record`, the film's comment and the frames read
// whole; "" or the problem with the file itself.
struct Contents {
  // An empty damage does not yet mean a whole part: read_part also holds frames against the count
  // in the record.
  std::string record, comment, damage;
  int frames = 0;
};

// Besides the contents it returns, this fills part.coding and, for a GIF, part.gif, which PartSet
// needs later for comparing and joining. part.fd must already be open.
Result<Contents> read_contents(PartFile& part, Format format) {
  Contents contents;
  if (format == Format::gif) {
    Result<GifPart> gif = read_gif_part(part.fd.get());
    if (!gif) return gif.problem();
    part.gif = std::move(*gif);
    // A GIF's opening bytes serve as its coding, so that PartSet::read can compare the parts of
    // either kind of film in the same way.
    part.coding.assign(part.gif.beginning.begin(), part.gif.beginning.end());
    contents = {part.gif.record, part.gif.comment, part.gif.damage, part.gif.frames};
    return contents;
  }
  Result<const FilmModule*> module = film_module();
  if (!module) return module.problem();
  Result<VideoPart> video = (*module)->read_part(part.fd.get(), video_of(format));
  if (!video) return video.problem();
  part.coding = video->coding;
  contents = {video->record, video->comment, video->damage, video->frames};
  return contents;
}

// The part at `path`, read through, with its record or what is wrong with
// it. (Opened without blocking, so that a pipe given is refused, not
// waited on.)
PartFile read_part(const std::string& path, Format format) {
  PartFile part{GivenPart{path, Problem{}}, Descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
                "", {}};
  struct stat file;
  if (!part.fd.valid() || fstat(part.fd.get(), &file) != 0) {
    part.given.record = Problem{std::string("cannot be read: ") + std::strerror(errno)};
    return part;
  }
  if (!S_ISREG(file.st_mode)) {
    part.given.record = Problem{"is no file"};
    return part;
  }
  const Result<Contents> contents = read_contents(part, format);
  if (!contents) {
    part.given.record = contents.problem();
    return part;
  }
  // The comment only chooses the wording here: one that starts with the program's name marks a
  // whole film, anything else a foreign file. Both are refused.
  if (contents->record.empty()) {
    part.given.record = Problem{contents->comment.rfind("vortalis-render ", 0) == 0
                                    ? "is a whole film, not a part of one"
                                    : "is no part of a film of vortalis-render"};
    return part;
  }
  Result<PartRecord> record = read_part_record(contents->record);
  if (!record) {
    part.given.record = Problem{"is a damaged part: " + record.problem().text};
    return part;
  }
  // A GIF part's film is the film's record itself.
  if (format == Format::gif) record->film = contents->comment;
  // Tested after the GIF's film has been filled in from its comment, so that one test covers both
  // formats.
  if (record->film.empty()) {
    part.given.record = Problem{"is a damaged part: its record has no film line"};
    return part;
  }
  // Either sign is enough, since a file can end early without any damage being reported. With 30
  // frames read of a range of 48 and no damage text, the message says "30 of its 48 frames read
  // whole". More frames than the record tells of are refused too.
  if (!contents->damage.empty() || contents->frames != record->range.count) {
    const std::string whole = std::to_string(contents->frames) + " of its " +
                              std::to_string(record->range.count) + " frames read whole";
    part.given.record =
        Problem{"is damaged (" + (contents->damage.empty() ? whole : contents->damage + "; " + whole) +
                "): the film lacks its " + frames_text(record->range)};
    return part;
  }
  part.given.record = std::move(*record);
  return part;
}

}  // namespace

// The order of the names given is kept, and a directory is replaced by the parts found in it. A
// file named outright is taken whatever its name; only what a directory holds is filtered by name
// and format.
Result<std::vector<std::string>> part_files(const std::vector<std::string>& given, Format format) {
  std::vector<std::string> files;
  for (const std::string& name : given) {
    struct stat entry;
    if (stat(name.c_str(), &entry) != 0) {
      // Kept at once, because building the message may change errno.
      const int error = errno;
      return Problem{"cannot read " + quoted(name) + ": " + std::strerror(error)};
    }
    if (!S_ISDIR(entry.st_mode)) {
      files.push_back(name);
      continue;
    }
    DIR* directory = opendir(name.c_str());
    if (directory == nullptr) {
      const int error = errno;
      return Problem{"cannot read " + quoted(name) + ": " + std::strerror(error)};
    }
    std::vector<std::string> inside;
    for (const dirent* item; (item = readdir(directory)) != nullptr;)
      if (is_part_name(item->d_name) && format_of(item->d_name) == format)
        inside.push_back(item->d_name);
    closedir(directory);
    if (inside.empty())
      return Problem{quoted(name) + " holds no parts of " + format_info(format).article + " " +
                     format_info(format).name + " film (NAME.part-K-of-N" +
                     format_info(format).extension + ")"};
    // readdir promises no order. This one compares characters, so part-10-of-12 comes before
    // part-2-of-12; the order of joining is settled later by order_parts.
    std::sort(inside.begin(), inside.end());
    // The name cannot be empty here, since stat fails on an empty one, so back() has a character
    // to read.
    const std::string place = name.back() == '/' ? name : name + "/";
    for (const std::string& file : inside) files.push_back(place + file);
  }
  return files;
}

// A GIF is described without the film module, so this works for it even where the module cannot be
// loaded.
Result<std::string> film_identity(const Options& options) {
  if (options.format == Format::gif) return describe_picture(options);
  Result<const FilmModule*> module = film_module();
  if (!module) return module.problem();
  return (*module)->identity(film_settings(options));
}

Result<PartSet> PartSet::read(const std::vector<std::string>& files, Format format,
                              const std::string& film) {
  std::vector<PartFile> parts;
  // A part that cannot be used does not stop the reading: its problem travels in given.record, so
  // that order_parts judges all the parts together.
  for (const std::string& file : files) parts.push_back(read_part(file, format));
  std::vector<GivenPart> given;
  for (const PartFile& part : parts) given.push_back(part.given);
  Result<std::vector<size_t>> order = order_parts(given, film);
  if (!order) return order.problem();
  PartSet set;
  set.format_ = format;
  // The indexes count in given, which was filled in step with parts, so they fit both. Each part
  // is moved out, so an index must not come twice.
  for (size_t k : *order) set.parts_.push_back(std::move(parts[k]));
  for (const PartFile& part : set.parts_)
    if (part.coding != set.parts_.front().coding)
      return Problem{quoted(part.given.name) + " is coded otherwise than " +
                     quoted(set.parts_.front().given.name) +
                     " (another FFmpeg, or damage): a join copies the frames as they are "
                     "coded and cannot mix codings"};
  return set;
}

// The joined lists borrow the descriptors and the GIF data of parts_, so the set must stay alive
// and unchanged until the join returns. given.record is read without a test: each part in the set
// must hold a record, not a problem.
Result<> PartSet::join(OutputFile& file, const std::string& name) const {
  if (format_ == Format::gif) {
    std::vector<GifJoined> joined;
    for (const PartFile& part : parts_)
      joined.push_back(GifJoined{part.fd.get(), quoted(part.given.name), &part.gif});
    return join_gif(joined, file);
  }
  Result<const FilmModule*> module = film_module();
  if (!module) return module.problem();
  std::vector<JoinedPart> joined;
  for (const PartFile& part : parts_)
    joined.push_back(JoinedPart{part.fd.get(), quoted(part.given.name),
                                part.given.record->range.first, part.given.record->range.count});
  // The module writes straight to the descriptor, past the buffer of OutputFile, so nothing may be
  // waiting in that buffer.
  return (*module)->join(joined, file.descriptor(), video_of(format_), name);
}

PartCheck check_part(const Options& options, const std::string& film) {
  const std::string path = part_path(options);
  struct stat entry;
  // lstat does not follow links, so a dangling link counts as present and is then reported by
  // read_part as unreadable. Errors other than a missing name also go on to read_part, which tells
  // the reason.
  if (lstat(path.c_str(), &entry) != 0 && errno == ENOENT) return {PartState::absent, ""};
  const PartFile part = read_part(path, options.format);
  if (!part.given.record) return {PartState::other, part.given.record.problem().text};
  const PartRecord& record = *part.given.record;
  const std::string is = "is part " + std::to_string(record.part) + " of " +
                         std::to_string(record.parts);
  // The film is compared first, as part numbers mean something only within one film. If part 3 of
  // 8 of the right film is found where part 2 of 8 was asked for, the answer is "is part 3 of 8 of
  // this film, not part 2 of 8".
  if (record.film != film) return {PartState::other, is + " of another film"};
  if (record.parts != options.parts || record.part != options.part)
    return {PartState::other, is + " of this film, not part " + std::to_string(options.part) +
                                  " of " + std::to_string(options.parts)};
  return {PartState::made, ""};
}
