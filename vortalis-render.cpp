// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-render: one picture of vortalis into a PNG or GIF file, or a zoom
// film, from the command line, with no window, no sound and no display.
//
// The order of the work keeps failures cheap and harmless: the command line
// is read whole, then the output file is made (so that an existing file or
// an unwritable place is reported before any rendering), then the pixels
// are computed into a buffer of one byte each and coded into the file row
// by row as they are finished; the file is removed again if anything goes
// wrong.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "cli/film.h"
#include "cli/filmmodule.h"
#include "cli/gifwriter.h"
#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/outputlock.h"
#include "cli/partfiles.h"
#include "cli/parts.h"
#include "cli/pngwriter.h"
#include "cli/progress.h"
#include "cli/record.h"
#include "cli/usage.h"
#include "engine/palette.h"
#include "packaging/licence_notice.h"
#include "record/quoting.h"

namespace {

constexpr int status_written = 0;
constexpr int status_failed = 1;
constexpr int status_badusage = 2;

int complain(const Problem& problem, int status) {
  std::fprintf(stderr, "vortalis-render: %s\n", problem.text.c_str());
  return status;
}

void tell(const std::string& note) {
  if (!note.empty()) std::fprintf(stderr, "vortalis-render: %s\n", note.c_str());
}

void tell(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) tell(note);
}

// The problem of a run that failed once its output was made: that output
// removed, and anything that could not be told at the end of the line.
template <typename Output>
int failed(const Problem& problem, Output& output, int status) {
  return complain(Problem{problem.text + output.abandon()}, status);
}

// Before anything is made: a film that the program cannot code or join
// here, without its film module. Its status, or -1 when it can.
int cannot_code(Format format) {
  if (format != Format::mp4 && format != Format::webm) return -1;
  if (Result<const FilmModule*> module = film_module(); !module)
    return complain(module.problem(), status_failed);
  return -1;
}

// The film that `set` makes, into `output`, named `name`.
int write_joined(const PartSet& set, OutputFile& output, const std::string& name) {
  if (Result<> joined = set.join(output, name); !joined)
    return failed(joined.problem(), output, status_failed);
  if (Result<> finished = output.finish(); !finished)
    return complain(finished.problem(), status_failed);
  return status_written;
}

// What stands at the name of the part of `options`: in `state`, and
// `status` when that ends the run (a part made already and whole, which is
// left as it is, or another file that --force alone replaces).
struct PartAt {
  PartState state = PartState::absent;
  int status = -1;
};

PartAt look_at_part(const Options& options, const std::string& film) {
  const PartCheck check = check_part(options, film);
  if (check.state == PartState::made) return {check.state, status_written};
  if (check.state == PartState::other && !options.force)
    return {check.state, complain(Problem{quoted(part_path(options)) + " " + check.why +
                                          "; --force replaces it"},
                                  status_badusage)};
  return {check.state, -1};
}

int film(const Options& options) {
  if (const int status = cannot_code(options.format); status >= 0) return status;
  // A part is the same part wherever and however often it is made: one
  // made already is left as it is.
  const bool part = options.parts > 0 && !options.stills;
  std::string identity;
  if (part) {
    const Result<std::string> film = film_identity(options);
    if (!film) return complain(film.problem(), status_failed);
    identity = *film;
    const PartAt at = look_at_part(options, identity);
    if (at.state == PartState::made)
      tell(quoted(part_path(options)) + " is made already, and whole");
    if (at.status >= 0) return at.status;
  }
  Result<FilmOutput> output = open_film(options);
  // Another run that is making the same part now is waited for, and the
  // part it made taken.
  while (part && !output && await_output(part_path(options))) {
    if (check_part(options, identity).state == PartState::made) {
      tell(quoted(part_path(options)) + " was made meanwhile by another run, whole");
      return status_written;
    }
    output = open_film(options);
  }
  if (!output) return complain(output.problem(), status_badusage);
  tell(output->notes());
  Progress progress;
  progress_setup(progress, options.quiet);
  if (Result<> made = make_film(options, *output, progress); !made) {
    // Another run of the same part that named it first made the same file.
    if (part && check_part(options, identity).state == PartState::made) {
      tell(quoted(part_path(options)) + " was made meanwhile by another run, whole");
      return status_written;
    }
    return failed(made.problem(), *output, status_failed);
  }
  return status_written;
}

// Every part of the film into options.keep, but those made already, and
// then the film joined from them.
int film_in_parts(Options options) {
  if (const int status = cannot_code(options.format); status >= 0) return status;
  // Whether the film may be made, before any part is: it is made again for
  // the join, with one output at a time.
  {
    Result<std::unique_ptr<OutputFile>> output = OutputFile::create(options.output, options.force);
    if (!output) return complain(output.problem(), status_badusage);
    tell((*output)->notes());
  }
  if (mkdir(options.keep.c_str(), 0777) != 0 && errno != EEXIST)
    return complain(Problem{"cannot create " + quoted(options.keep) + ": " + std::strerror(errno)},
                    status_badusage);
  const Result<std::string> identity = film_identity(options);
  if (!identity) return complain(identity.problem(), status_failed);

  std::vector<std::string> files;
  std::vector<bool> made;
  for (options.part = 0; options.part < options.parts; ++options.part) {
    const PartAt part = look_at_part(options, *identity);
    if (part.status == status_badusage) return part.status;
    files.push_back(part_path(options));
    made.push_back(part.state == PartState::made);
  }
  const long already = std::count(made.begin(), made.end(), true);
  if (already > 0)
    tell(std::to_string(already) + " of the " + std::to_string(options.parts) + " parts are in " +
         quoted(options.keep) + " already, whole: " +
         (already == options.parts ? "the film is joined from them" : "only the others are made"));
  Progress progress;
  progress_setup(progress, options.quiet);
  for (options.part = 0; options.part < options.parts; ++options.part) {
    if (made[size_t(options.part)]) continue;
    Result<FilmOutput> output = open_film(options);
    if (!output) return complain(output.problem(), status_badusage);
    tell(output->notes());
    if (Result<> part = make_film(options, *output, progress); !part)
      return failed(part.problem(), *output, status_failed);
  }
  Result<PartSet> set = PartSet::read(files, options.format, *identity);
  if (!set) return complain(set.problem(), status_badusage);
  Result<std::unique_ptr<OutputFile>> output = OutputFile::create(options.output, options.force);
  if (!output) return complain(output.problem(), status_badusage);
  return write_joined(*set, **output, quoted(options.output));
}

// The film that the parts make, checked whole before anything is written.
int join(const CommandLine& line) {
  const Options& options = line.options;
  const Result<std::vector<std::string>> files = part_files(line.parts, options.format);
  if (!files) return complain(files.problem(), status_badusage);
  if (const int status = cannot_code(options.format); status >= 0) return status;
  Result<std::unique_ptr<OutputFile>> output = OutputFile::create(options.output, options.force);
  if (!output) return complain(output.problem(), status_badusage);
  tell((*output)->notes());
  Result<PartSet> set = PartSet::read(*files, options.format);
  if (!set) return failed(set.problem(), **output, status_badusage);
  return write_joined(*set, **output, quoted(options.output));
}

int picture(const Options& options) {
  Result<std::unique_ptr<OutputFile>> file = OutputFile::create(options.output, options.force);
  if (!file) return complain(file.problem(), status_badusage);
  tell((*file)->notes());
  Result<Image> image = make_image(options.width, options.height);
  if (!image) return failed(image.problem(), **file, status_failed);

  Progress progress;
  progress_setup(progress, options.quiet);
  // The writer, on its own thread, shows no bar: this thread shows the
  // rendering's and then what is left of the writing.
  Progress unseen;
  progress_setup(unseen, true);
  uint8_t colors[256][3];
  engine::rotated_palette(options.rotate, colors);
  OutputFile& output = **file;
  const Result<> coded = render_and_write(options, *image, progress, [&](ImageRows rows) {
    if (options.format == Format::png)
      return write_png(output, rows, colors, describe_picture(options), unseen);
    if (options.cycle > 0)
      return write_cycling_gif(output, rows, options.rotate, options.cycle,
                               describe_picture(options), unseen);
    return write_gif(output, rows, colors, unseen);
  });
  if (!coded) return failed(coded.problem(), output, status_failed);
  if (Result<> finished = output.finish(); !finished)
    return complain(finished.problem(), status_failed);
  return status_written;
}

}  // namespace

int main(int argc, char** argv) {
  const Result<CommandLine> line = read_command_line(argc, argv);
  if (!line) return complain(line.problem(), status_badusage);
  switch (line->request) {
    case Request::help:
      std::fputs(usage_text().c_str(), stdout);
      return status_written;
    case Request::version:
      std::printf("vortalis-render %s\n%s", VORTALIS_VERSION, licence_notice);
      return status_written;
    case Request::join:
      return join(*line);
    case Request::render:
      break;
  }
  for (const std::string& warning : line->warnings) complain(Problem{"warning: " + warning}, 0);
  if (!line->options.zoom) return picture(line->options);
  return line->options.keep.empty() ? film(line->options) : film_in_parts(line->options);
}
