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
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "cli/film.h"
#include "cli/filmmodule.h"
#include "cli/gifwriter.h"
#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/pngwriter.h"
#include "cli/progress.h"
#include "cli/record.h"
#include "cli/usage.h"
#include "cli/zoom.h"
#include "engine/palette.h"
#include "packaging/licence_notice.h"

namespace {

constexpr int status_written = 0;
constexpr int status_failed = 1;
constexpr int status_badusage = 2;

int complain(const Problem& problem, int status) {
  std::fprintf(stderr, "vortalis-render: %s\n", problem.text.c_str());
  return status;
}

void tell(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) std::fprintf(stderr, "vortalis-render: %s\n", note.c_str());
}

// The problem of a run that failed once its output was made: that output
// removed, and anything that could not be told at the end of the line.
template <typename Output>
int failed(const Problem& problem, Output& output, int status) {
  return complain(Problem{problem.text + output.abandon()}, status);
}

int film(const Options& options) {
  // Before anything is made: a film that the program cannot code here.
  if (options.format == Format::mp4 || options.format == Format::webm)
    if (Result<const FilmModule*> module = film_module(); !module)
      return complain(module.problem(), status_failed);
  Result<FilmOutput> output = open_film(options);
  if (!output) return complain(output.problem(), status_badusage);
  tell(output->notes());
  const std::string problem = depth_problem(film_zoom(options), options.width, options.height);
  if (!problem.empty()) return failed(Problem{problem}, *output, status_badusage);
  Progress progress;
  progress_setup(progress, options.quiet);
  if (Result<> made = make_film(options, *output, progress); !made)
    return failed(made.problem(), *output, status_failed);
  return status_written;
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
  const Result<> coded = render_and_write(options, *image, progress, [&] {
    if (options.format == Format::png)
      return write_png(output, *image, colors, describe_picture(options), unseen);
    if (options.cycle > 0)
      return write_cycling_gif(output, *image, options.rotate, options.cycle,
                               describe_picture(options), unseen);
    return write_gif(output, *image, colors, unseen);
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
    case Request::render:
      break;
  }
  for (const std::string& warning : line->warnings) complain(Problem{"warning: " + warning}, 0);
  return line->options.zoom ? film(line->options) : picture(line->options);
}
