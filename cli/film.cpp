// SPDX-License-Identifier: GPL-3.0-or-later
// The film's three kinds of output differ only in their frame sink: a still
// file for each frame in a hidden directory, the GIF blocks of one frame, or
// one frame sent to the video encoder.
#include "cli/film.h"

#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/filmmodule.h"
#include "cli/filmwriter.h"
#include "cli/gifwriter.h"
#include "cli/memory.h"
#include "cli/outputfile.h"
#include "cli/parts.h"
#include "cli/pngwriter.h"
#include "cli/record.h"
#include "cli/zoom.h"
#include "engine/palette.h"
#include "engine/processors.h"
#include "engine/ring.h"
#include "record/quoting.h"

namespace {

// Computes a zoom film's frames and codes each one while later ones are still being computed.
// open_film makes the output first and make_film then picks the coding for it; stills, GIF and
// video all go through make_frames, which runs a producer thread over a ring of pictures and calls
// the sink on the calling thread. The sink's context is a bare pointer to something its caller
// holds, which is enough because make_frames makes its last call before it returns. A sink's
// problem stops the film and is passed up, and the output as a whole is finished only after
// success.
constexpr int centiseconds_per_second = 100;

// ---- The stills ----------------------------------------------------------------

struct Stills {
  const Options* options;
  const OutputStills* output;
};

Result<> write_still(void* context, int frame, const Image& image, int rotation) {
  const Stills& stills = *static_cast<Stills*>(context);
  // The still is the picture of its own window: its description and the
  // command in it make the same file again.
  Options still = *stills.options;
  // Worked out while the copy still holds the film's own window and zoom, which this line and the
  // ones below overwrite.
  still.window = frame_window(film_zoom(still), frame, still.width, still.height);
  // The rotation handed in already has the cycle's turn for this frame, so the cycle is cleared
  // next and the still stands at one fixed rotation.
  still.rotate = rotation;
  still.cycle = 0;
  still.zoom = false;
  still.crf = -1;

  Result<std::unique_ptr<OutputFile>> file = stills.output->still(frame);
  if (!file) return file.problem();
  uint8_t colors[256][3];
  engine::rotated_palette(rotation, colors);
  Progress quiet;
  const Result<> coded =
      still.format == Format::png
          ? write_png(**file, ImageRows(image), colors, describe_picture(still), quiet)
          : write_gif(**file, ImageRows(image), colors, quiet);
  if (!coded) return coded;
  return (*file)->finish();
}

Result<std::unique_ptr<OutputStills>> open_stills(const Options& options) {
  // Only this part's range goes to the output, under the film's own path: unlike a film file,
  // stills get no path of their own for a part.
  const FrameRange frames = frames_made(options);
  return OutputStills::create(options.output, frames.first, frames.count, options.force);
}

Result<> make_stills(const Options& options, OutputStills& output, Progress& progress) {
  Stills stills{&options, &output};
  if (Result<> made = make_frames(options, FrameSink{write_still, &stills}, progress); !made)
    return made;
  return output.finish();
}

// ---- A GIF film ------------------------------------------------------------------

struct GifFilm {
  const Options* options;
  OutputFile* file;
};

Result<> write_gif_frame(void* context, int frame, const Image& image, int rotation) {
  const GifFilm& film = *static_cast<GifFilm*>(context);
  // Each frame ends where the film's clock says: the delays, in whole
  // hundredths, add up to the film's time.
  const int rate = film.options->frames_per_second;
  // Rounds 100 * f / rate to the nearest whole number. At 30 frames a second the ends fall at 0,
  // 3, 7 and 10, so the delays are 3, 4 and 3 and no error builds up; a fixed delay of 3 would
  // lose a hundredth every three frames.
  auto endcs = [rate](int f) { return (2 * centiseconds_per_second * f + rate) / (2 * rate); };
  const int delay_cs = endcs(frame + 1) - endcs(frame);
  uint8_t colors[256][3];
  engine::rotated_palette(rotation, colors);
  const bool turning = film.options->cycle > 0;
  // Only a film whose colours turn hands over a table for each frame; otherwise the one given to
  // gif_film_begin has to serve.
  if (Result<> coded = gif_film_frame(*film.file, image, delay_cs, turning ? colors : nullptr);
      !coded)
    return coded;
  // A write that failed fails the film now rather than after every frame.
  if (film.file->failed()) return film.file->write_problem();
  return {};
}

Result<> make_gif_film(const Options& options, OutputFile& file, Progress& progress) {
  uint8_t colors[256][3];
  engine::rotated_palette(options.rotate, colors);
  gif_film_begin(file, options.width, options.height, colors, describe_picture(options));
  // A part's record follows the film's, which the join keeps.
  if (options.parts > 0)
    gif_comment(file,
                part_record_text(part_record(options.part, options.parts, options.frame_count, "")));
  GifFilm film{&options, &file};
  if (Result<> made = make_frames(options, FrameSink{write_gif_frame, &film}, progress); !made)
    return made;
  gif_film_end(file);
  return {};
}

// ---- An MP4 or WebM film -------------------------------------------------------------

Result<> write_video_frame(void* context, int, const Image& image, int rotation) {
  uint8_t colors[256][3];
  engine::rotated_palette(rotation, colors);
  // The frame's number is not passed on: the writer counts its frames from 0, so a part's times
  // start at 0 wherever the part lies in the film.
  return static_cast<FilmWriter*>(context)->frame(image.pixels.get(), colors);
}

Result<> make_video(const Options& options, OutputFile& file, Progress& progress) {
  Result<const FilmModule*> module = film_module();
  if (!module) return module.problem();
  // The part's text is added afterwards, since it holds the identity that the module derives from
  // these same settings.
  FilmSettings settings = film_settings(options);
  if (options.parts > 0)
    settings.part = part_record_text(part_record(options.part, options.parts, options.frame_count,
                                                 (*module)->identity(settings)));
  Result<std::unique_ptr<FilmWriter>> writer = (*module)->start(file.descriptor(), settings);
  if (!writer) return writer.problem();
  // The context must be exactly a FilmWriter pointer, as write_video_frame casts it back from void
  // to that type.
  if (Result<> made = make_frames(options, FrameSink{write_video_frame, writer->get()}, progress);
      !made)
    return made;
  return (*writer)->finish();
}

}  // namespace

Result<> make_frames(const Options& options, FrameSink sink, Progress& progress) {
  // The ring's places: a picture each.
  std::vector<Image> frames;
  // Every picture is made before the thread starts, so the vector does not grow, and move its
  // elements, while the producer is using them.
  for (int k = 0; k < frames_in_flight; ++k) {
    Result<Image> frame = make_image(options.width, options.height);
    if (!frame)
      return Problem{"not enough memory for " + std::to_string(frames_in_flight) + " frames of " +
                     std::to_string(options.width) + " x " + std::to_string(options.height)};
    frames.push_back(std::move(*frame));
  }
  engine::Ring ring(frames_in_flight);
  const engine::WideZoom zoom = film_zoom(options);
  // The ring's items are the frames made, from 0.
  const FrameRange made = frames_made(options);
  // Declared outside the try block so that it can be joined below; the thread uses this function's
  // locals by reference, so they must not go before it ends.
  std::thread producer;
  try {
    producer = std::thread([&] {
      for (int item = 0; item < made.count && ring.claim(item); ++item) {
        Image& image = frames[size_t(ring.place(item))];
        // For a part of 50 frames from frame 100, items 0 to 49 are frames 100 to 149. The window
        // comes from the zoom of the whole film, so a frame looks the same whether made in a part
        // or not.
        const int frame = made.first + item;
        render_frame(
            options_picture(options, frame_window(zoom, frame, options.width, options.height)),
            image.pixels.get(), size_t(image.width));
        // Published only once fully drawn, since from here on the coding thread may read the
        // picture.
        ring.publish(item);
      }
    });
  } catch (const std::system_error& error) {
    // A thread that cannot start for want of memory is commonly told as a resource being
    // temporarily unavailable, so memory is checked to name the real cause.
    return Problem{std::string("cannot start a thread to compute the frames: ") +
                   (memory_to_spare() ? error.what() : "not enough memory")};
  }

  progress_begin(progress, "film", "frames", uint64_t(made.count));
  Result<> coded;
  // The last result is tested before the next frame is taken, so that a problem ends the loop
  // without waiting for another picture.
  for (int item = 0; item < made.count && coded && ring.take(item); ++item) {
    const int frame = made.first + item;
    coded = sink.frame(sink.context, frame, frames[size_t(ring.place(item))],
                       frame_rotation(options.rotate, options.cycle, frame, zoom.frame_count));
    // Given back only after the sink has returned, as the producer may then draw over the picture;
    // a sink must not keep a reference to it.
    ring.release(item);
    progress_advance(progress, 1);
  }
  // Has to come before the join: after a sink's problem the producer may still be waiting for a
  // place that nobody will release.
  ring.stop();
  producer.join();
  progress_end(progress);
  return coded;
}

Result<FilmOutput> open_film(const Options& options) {
  FilmOutput output;
  if (options.stills) {
    Result<std::unique_ptr<OutputStills>> stills = open_stills(options);
    if (!stills) return stills.problem();
    output.stills = std::move(*stills);
  } else {
    // Exactly one of the two outputs is set on success, and make_film and FilmOutput's own calls
    // choose by which one it is.
    Result<std::unique_ptr<OutputFile>> file = OutputFile::create(
        options.parts > 0 ? part_path(options) : options.output, options.force);
    if (!file) return file.problem();
    output.file = std::move(*file);
  }
  return output;
}

Result<> make_film(const Options& options, FilmOutput& output, Progress& progress) {
  if (output.stills) return make_stills(options, *output.stills, progress);
  OutputFile& file = *output.file;
  const Result<> made = options.format == Format::gif ? make_gif_film(options, file, progress)
                                                      : make_video(options, file, progress);
  if (!made) return made;
  // Closes both GIF and video films, after the coder has written its own ending; stills have been
  // finished in make_stills.
  return file.finish();
}

FilmSettings film_settings(const Options& options) {
  // Any format but MP4 becomes WebM here, so a GIF film must not be given to the film module with
  // these settings.
  return FilmSettings{options.format == Format::mp4 ? Video::mp4 : Video::webm,
                      options.width,
                      options.height,
                      options.frames_per_second,
                      options.crf,
                      engine::usable_processors(),
                      describe_picture(options),
                      quoted(options.parts > 0 ? part_path(options) : options.output),
                      ""};
}
