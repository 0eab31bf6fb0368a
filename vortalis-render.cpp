// vortalis-render: one picture of vortalis into a PNG or GIF file, or a zoom
// film, from the command line, with no window, no sound and no display.
//
// The order of the work keeps failures cheap and harmless: the command line
// is read whole, then the output file is made (so that an existing file or
// an unwritable place is reported before any rendering), then the pixels
// are computed into a buffer of one byte each, then coded into the file,
// which is removed again if anything goes wrong.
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
  OPTIONS options;
  const COMMANDLINE line = readcommandline(argc, argv, options);
  switch (line.request) {
    case REQUEST::help:
      std::fputs(usage, stdout);
      return status_written;
    case REQUEST::version:
      std::printf("vortalis-render %s\n", VORTALIS_VERSION);
      return status_written;
    case REQUEST::badusage:
      return complain(line.problem, status_badusage);
    case REQUEST::render:
      break;
  }
  for (const std::string& warning : line.warnings) complain("warning: " + warning, 0);

  if (options.zoom) {
    PROGRESS progress;
    progresssetup(progress, options.quiet);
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

  auto file = std::make_unique<OUTPUTFILE>();
  std::string problem;
  if (!openoutput(*file, options.output, options.force, problem)) return complain(problem, status_badusage);
  guardoutput(*file);

  IMAGE image;
  if (!allocateimage(image, options.width, options.height)) {
    abandonoutput(*file);
    const double mib = static_cast<double>(options.width) * options.height / (1024.0 * 1024.0);
    char text[128];
    std::snprintf(text, sizeof text, "not enough memory for a %d x %d picture (%.0f MiB)", options.width,
                  options.height, mib);
    return complain(text, status_failed);
  }

  PROGRESS progress;
  progresssetup(progress, options.quiet);
  renderimage(options, image, progress);

  uint8_t colours[256][3];
  rotatedpalette(options.rotate, colours);
  bool coded = false;
  if (options.format == FORMAT::png)
    coded = writepng(*file, image, colours, describepicture(options), progress, problem);
  else if (options.cycle > 0)
    coded = writecyclinggif(*file, image, options.rotate, options.cycle, describepicture(options), progress,
                            problem);
  else
    coded = writegif(*file, image, colours, progress, problem);
  if (!coded) {
    abandonoutput(*file);
    return complain(problem, status_failed);
  }
  if (!finishoutput(*file, problem)) return complain(problem, status_failed);
  return status_written;
}
