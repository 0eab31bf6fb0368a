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

#include "cli/film.h"
#include "cli/gifwriter.h"
#include "cli/image.h"
#include "cli/options.h"
#include "cli/outputfile.h"
#include "cli/pngwriter.h"
#include "cli/progress.h"
#include "packaging/licence_notice.h"

namespace {

constexpr int status_written = 0;
constexpr int status_failed = 1;
constexpr int status_badusage = 2;

int complain(const std::string& problem, int status) {
  std::fprintf(stderr, "vortalis-render: %s\n", problem.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const CommandLine line = read_command_line(argc, argv, options);
  switch (line.request) {
    case Request::help:
      std::fputs(usage, stdout);
      return status_written;
    case Request::version:
      std::printf("vortalis-render %s\n%s", VORTALIS_VERSION, licence_notice);
      return status_written;
    case Request::bad_usage:
      return complain(line.problem, status_badusage);
    case Request::render:
      break;
  }
  for (const std::string& warning : line.warnings) complain("warning: " + warning, 0);

  if (options.zoom) {
    Progress progress;
    progress_setup(progress, options.quiet);
    std::string problem;
    switch (make_film(options, progress, problem)) {
      case FilmOutcome::written:
        return status_written;
      case FilmOutcome::refused:
        return complain(problem, status_badusage);
      case FilmOutcome::failed:
        return complain(problem, status_failed);
    }
  }

  auto file = std::make_unique<OutputFile>();
  std::string problem;
  if (!open_output(*file, options.output, options.force, problem))
    return complain(problem, status_badusage);
  guard_output(*file);

  Image image;
  if (!allocate_image(image, options.width, options.height)) {
    abandon_output(*file);
    const double mib = static_cast<double>(options.width) * options.height / (1024.0 * 1024.0);
    char text[128];
    std::snprintf(text, sizeof text, "not enough memory for a %d x %d picture (%.0f MiB)",
                  options.width, options.height, mib);
    return complain(text, status_failed);
  }

  Progress progress;
  progress_setup(progress, options.quiet);
  // The writer, on its own thread, shows no bar: this thread shows the
  // rendering's and then what is left of the writing.
  Progress unseen;
  progress_setup(unseen, true);
  uint8_t colors[256][3];
  rotated_palette(options.rotate, colors);
  const bool coded = render_and_write(options, image, progress, [&] {
    if (options.format == Format::png)
      return write_png(*file, image, colors, describe_picture(options), unseen, problem);
    if (options.cycle > 0)
      return write_cycling_gif(*file, image, options.rotate, options.cycle,
                               describe_picture(options), unseen, problem);
    return write_gif(*file, image, colors, unseen, problem);
  });
  if (!coded) {
    abandon_output(*file);
    return complain(problem, status_failed);
  }
  if (!finish_output(*file, problem)) return complain(problem, status_failed);
  return status_written;
}
