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
#include "engine/palette.h"

namespace {

constexpr int centiseconds_per_second = 100;

// ---- The stills ----------------------------------------------------------------

struct Stills {
  const Options* options;
  OutputStills* output;
};

bool write_still(void* context, int frame, const Image& image, int rotation, std::string& problem) {
  const Stills& stills = *static_cast<Stills*>(context);
  // The still is the picture of its own window: its description and the
  // command in it make the same file again.
  Options still = *stills.options;
  const engine::Window window = engine::zoom_window(film_zoom(still), frame);
  still.xcorner = window.xcorner;
  still.xside = window.xside;
  still.ycorner = window.ycorner;
  still.yside = window.yside;
  still.rotate = rotation;
  still.cycle = 0;
  still.zoom = false;
  still.crf = -1;

  auto file = std::make_unique<OutputFile>();
  if (!open_still(*stills.output, size_t(frame), *file, problem)) return false;
  uint8_t colors[256][3];
  engine::rotated_palette(rotation, colors);
  Progress quiet;
  const bool coded = still.format == Format::png
                         ? write_png(*file, image, colors, describe_picture(still), quiet, problem)
                         : write_gif(*file, image, colors, quiet, problem);
  if (!coded) {
    abandon_output(*file);
    return false;
  }
  return finish_output(*file, problem);
}

FilmOutcome make_stills(const Options& options, Progress& progress, std::string& problem) {
  std::vector<std::string> names;
  std::string directory;
  for (int frame = 0; frame < options.frame_count; ++frame) {
    const std::string name = still_name(options.output, frame);
    const size_t slash = name.rfind('/');
    directory = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    names.push_back(name.substr(directory.size()));
  }
  OutputStills output;
  if (!open_stills(output, directory, std::move(names), options.force, problem))
    return FilmOutcome::refused;
  guard_stills(output);
  Stills stills{&options, &output};
  if (!make_frames(options, FrameSink{write_still, &stills}, progress, problem)) {
    abandon_stills(output);
    return FilmOutcome::failed;
  }
  return finish_stills(output, problem) ? FilmOutcome::written : FilmOutcome::failed;
}

// ---- A GIF film ------------------------------------------------------------------

struct GifFilm {
  const Options* options;
  OutputFile* file;
};

bool write_gif_frame(void* context, int frame, const Image& image, int rotation,
                     std::string& problem) {
  const GifFilm& film = *static_cast<GifFilm*>(context);
  // Each frame ends where the film's clock says: the delays, in whole
  // hundredths, add up to the film's time.
  const int rate = film.options->frames_per_second;
  auto endcs = [rate](int f) { return (2 * centiseconds_per_second * f + rate) / (2 * rate); };
  const int delay_cs = endcs(frame + 1) - endcs(frame);
  uint8_t colors[256][3];
  engine::rotated_palette(rotation, colors);
  const bool turning = film.options->cycle > 0;
  if (!gif_film_frame(*film.file, image, delay_cs, turning ? colors : nullptr, problem))
    return false;
  // A write that failed fails the film now rather than after every frame.
  if (film.file->failed)
    problem = "cannot write " + film.options->output + ": " + std::strerror(film.file->error);
  return !film.file->failed;
}

bool make_gif_film(const Options& options, OutputFile& file, Progress& progress,
                   std::string& problem) {
  uint8_t colors[256][3];
  engine::rotated_palette(options.rotate, colors);
  gif_film_begin(file, options.width, options.height, colors, describe_picture(options));
  GifFilm film{&options, &file};
  if (!make_frames(options, FrameSink{write_gif_frame, &film}, progress, problem)) return false;
  gif_film_end(file);
  return true;
}

// ---- An MP4 or WebM film -------------------------------------------------------------

bool write_video_frame(void* context, int, const Image& image, int rotation, std::string& problem) {
  uint8_t colors[256][3];
  engine::rotated_palette(rotation, colors);
  return film_frame(*static_cast<FilmWriter*>(context), image, colors, problem);
}

bool make_video(const Options& options, OutputFile& file, Progress& progress,
                std::string& problem) {
  const FilmSettings settings{options.format, options.width,
                              options.height, options.frames_per_second,
                              options.crf,    describe_picture(options),
                              options.output};
  FilmWriter* writer = film_open(file.written, settings, problem);
  if (writer == nullptr) return false;
  const bool made = make_frames(options, FrameSink{write_video_frame, writer}, progress, problem) &&
                    film_finish(*writer, problem);
  film_close(writer);
  return made;
}

}  // namespace

bool make_frames(const Options& options, FrameSink sink, Progress& progress, std::string& problem) {
  FrameRing ring;
  if (!ring.allocate(frames_in_flight, options.width, options.height)) {
    problem = "not enough memory for " + std::to_string(frames_in_flight) + " frames of " +
              std::to_string(options.width) + " x " + std::to_string(options.height);
    return false;
  }
  engine::set_render_threads(options.threads);
  const engine::Zoom zoom = film_zoom(options);
  std::thread producer;
  try {
    producer = std::thread([&] {
      for (int frame = 0; frame < zoom.frame_count; ++frame) {
        Image* image = ring.claim(frame);
        if (image == nullptr) return;
        render_frame(options_picture(options, engine::zoom_window(zoom, frame)),
                     image->pixels.get(), size_t(image->width), nullptr);
        ring.publish(frame);
      }
    });
  } catch (const std::system_error& error) {
    problem = std::string("cannot start a thread to compute the frames: ") + error.what();
    return false;
  }

  progress_begin(progress, "film", "frames", uint64_t(zoom.frame_count));
  bool made = true;
  for (int frame = 0; frame < zoom.frame_count && made; ++frame) {
    const Image* image = ring.take(frame);
    if (image == nullptr) break;
    made =
        sink.frame(sink.context, frame, *image,
                   frame_rotation(options.rotate, options.cycle, frame, zoom.frame_count), problem);
    ring.release(frame);
    progress_advance(progress, 1);
  }
  ring.stop();
  producer.join();
  progress_end(progress);
  return made;
}

FilmOutcome make_film(const Options& options, Progress& progress, std::string& problem) {
  if (options.stills) return make_stills(options, progress, problem);
  auto file = std::make_unique<OutputFile>();
  if (!open_output(*file, options.output, options.force, problem)) return FilmOutcome::refused;
  guard_output(*file);
  const bool made = options.format == Format::gif ? make_gif_film(options, *file, progress, problem)
                                                  : make_video(options, *file, progress, problem);
  if (!made) {
    abandon_output(*file);
    return FilmOutcome::failed;
  }
  return finish_output(*file, problem) ? FilmOutcome::written : FilmOutcome::failed;
}
