// The film's three kinds of output differ only in their frame sink: a still
// file for each frame in a hidden directory, the GIF blocks of one frame, or
// one frame sent to the video encoder.
#include "cli/film.h"

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "cli/filmwriter.h"
#include "cli/framering.h"
#include "cli/gifwriter.h"
#include "cli/outputfile.h"
#include "cli/pngwriter.h"
#include "cli/stillnames.h"

namespace {

constexpr int centiseconds_per_second = 100;

// ---- The stills ----------------------------------------------------------------

struct STILLS {
  const OPTIONS* options;
  OUTPUTSTILLS* output;
};

bool writestill(void* context, int frame, const IMAGE& image, int rotation, std::string& problem) {
  const STILLS& stills = *static_cast<STILLS*>(context);
  // The still is the picture of its own window: its description and the
  // command in it make the same file again.
  OPTIONS still = *stills.options;
  const Window window = zoom_window(filmzoom(still), frame);
  still.xcorner = window.xcorner;
  still.xside = window.xside;
  still.ycorner = window.ycorner;
  still.yside = window.yside;
  still.rotate = rotation;
  still.cycle = 0;
  still.zoom = false;
  still.crf = -1;

  auto file = std::make_unique<OUTPUTFILE>();
  if (!openstill(*stills.output, size_t(frame), *file, problem)) return false;
  uint8_t colours[256][3];
  rotatedpalette(rotation, colours);
  PROGRESS quiet;
  const bool coded = still.format == FORMAT::png
                         ? writepng(*file, image, colours, describepicture(still), quiet, problem)
                         : writegif(*file, image, colours, quiet, problem);
  if (!coded) {
    abandonoutput(*file);
    return false;
  }
  return finishoutput(*file, problem);
}

FilmOutcome makestills(const OPTIONS& options, PROGRESS& progress, std::string& problem) {
  std::vector<std::string> names;
  std::string directory;
  for (int frame = 0; frame < options.frame_count; ++frame) {
    const std::string name = still_name(options.output, frame);
    const size_t slash = name.rfind('/');
    directory = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    names.push_back(name.substr(directory.size()));
  }
  OUTPUTSTILLS output;
  if (!openstills(output, directory, std::move(names), options.force, problem))
    return FilmOutcome::refused;
  guardstills(output);
  STILLS stills{&options, &output};
  if (!make_frames(options, FrameSink{writestill, &stills}, progress, problem)) {
    abandonstills(output);
    return FilmOutcome::failed;
  }
  return finishstills(output, problem) ? FilmOutcome::written : FilmOutcome::failed;
}

// ---- A GIF film ------------------------------------------------------------------

struct GIFFILM {
  const OPTIONS* options;
  OUTPUTFILE* file;
};

bool writegifframe(void* context, int frame, const IMAGE& image, int rotation,
                   std::string& problem) {
  const GIFFILM& film = *static_cast<GIFFILM*>(context);
  // Each frame ends where the film's clock says: the delays, in whole
  // hundredths, add up to the film's time.
  const int rate = film.options->frames_per_second;
  auto endcs = [rate](int f) { return (2 * centiseconds_per_second * f + rate) / (2 * rate); };
  const int delay_cs = endcs(frame + 1) - endcs(frame);
  uint8_t colours[256][3];
  rotatedpalette(rotation, colours);
  const bool turning = film.options->cycle > 0;
  if (!gif_film_frame(*film.file, image, delay_cs, turning ? colours : nullptr, problem))
    return false;
  // A write that failed fails the film now rather than after every frame.
  if (film.file->failed)
    problem = "cannot write " + film.options->output + ": " + std::strerror(film.file->error);
  return !film.file->failed;
}

bool makegiffilm(const OPTIONS& options, OUTPUTFILE& file, PROGRESS& progress,
                 std::string& problem) {
  uint8_t colours[256][3];
  rotatedpalette(options.rotate, colours);
  gif_film_begin(file, options.width, options.height, colours, describepicture(options));
  GIFFILM film{&options, &file};
  if (!make_frames(options, FrameSink{writegifframe, &film}, progress, problem)) return false;
  gif_film_end(file);
  return true;
}

// ---- An MP4 or WebM film -------------------------------------------------------------

bool writevideoframe(void* context, int, const IMAGE& image, int rotation, std::string& problem) {
  uint8_t colours[256][3];
  rotatedpalette(rotation, colours);
  return film_frame(*static_cast<FilmWriter*>(context), image, colours, problem);
}

bool makevideo(const OPTIONS& options, OUTPUTFILE& file, PROGRESS& progress, std::string& problem) {
  const FilmSpec spec{options.format, options.width,
                      options.height, options.frames_per_second,
                      options.crf,    describepicture(options),
                      options.output};
  FilmWriter* writer = film_open(file.written, spec, problem);
  if (writer == nullptr) return false;
  const bool made = make_frames(options, FrameSink{writevideoframe, writer}, progress, problem) &&
                    film_finish(*writer, problem);
  film_close(writer);
  return made;
}

}  // namespace

bool make_frames(const OPTIONS& options, FrameSink sink, PROGRESS& progress, std::string& problem) {
  FrameRing ring;
  if (!ring.allocate(frames_in_flight, options.width, options.height)) {
    problem = "not enough memory for " + std::to_string(frames_in_flight) + " frames of " +
              std::to_string(options.width) + " x " + std::to_string(options.height);
    return false;
  }
  set_render_threads(options.threads);
  const Zoom zoom = filmzoom(options);
  std::thread producer;
  try {
    producer = std::thread([&] {
      for (int frame = 0; frame < zoom.frame_count; ++frame) {
        IMAGE* image = ring.claim(frame);
        if (image == nullptr) return;
        render_frame(optionspicture(options, zoom_window(zoom, frame)), image->pixels.get(),
                     size_t(image->width), nullptr);
        ring.publish(frame);
      }
    });
  } catch (const std::system_error& error) {
    problem = std::string("cannot start a thread to compute the frames: ") + error.what();
    return false;
  }

  progressbegin(progress, "film", "frames", uint64_t(zoom.frame_count));
  bool made = true;
  for (int frame = 0; frame < zoom.frame_count && made; ++frame) {
    const IMAGE* image = ring.take(frame);
    if (image == nullptr) break;
    made =
        sink.frame(sink.context, frame, *image,
                   frame_rotation(options.rotate, options.cycle, frame, zoom.frame_count), problem);
    ring.release(frame);
    progressadvance(progress, 1);
  }
  ring.stop();
  producer.join();
  progressend(progress);
  return made;
}

FilmOutcome make_film(const OPTIONS& options, PROGRESS& progress, std::string& problem) {
  if (options.stills) return makestills(options, progress, problem);
  auto file = std::make_unique<OUTPUTFILE>();
  if (!openoutput(*file, options.output, options.force, problem)) return FilmOutcome::refused;
  guardoutput(*file);
  const bool made = options.format == FORMAT::gif ? makegiffilm(options, *file, progress, problem)
                                                  : makevideo(options, *file, progress, problem);
  if (!made) {
    abandonoutput(*file);
    return FilmOutcome::failed;
  }
  return finishoutput(*file, problem) ? FilmOutcome::written : FilmOutcome::failed;
}
