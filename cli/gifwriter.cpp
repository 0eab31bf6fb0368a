// The GIF files of a picture: the blocks of engine/blocks.h and the image data
// of the program's own LZW coder, handed straight to the output file.
//
// A zoom film codes every frame, each a picture of its own.
//
// The animation codes its pixels once: every frame shows the same pixels and
// differs only in its colour table, so the later frames copy the first
// frame's data back out of the file being written, a piece at a time, and
// memory stays that of the picture itself.
#include "cli/gifwriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "engine/blocks.h"
#include "engine/lzw.h"
#include "engine/palette.h"

namespace {

constexpr size_t copy_bytes = 1 << 16;

void to_file(void* context, const uint8_t* bytes, size_t count) {
  output_write(*static_cast<OutputFile*>(context), bytes, count);
}

engine::GifSink sink_of(OutputFile& file) { return {to_file, &file}; }

// ---- Image data: the LZW minimum code size, sub-blocks, block terminator ------------

// `progress`, when there is one, counts the pixels.
bool write_image_data(OutputFile& file, const Image& image, Progress* progress,
                      std::string& problem) {
  std::optional<engine::LzwCoder> coder = engine::LzwCoder::make();
  if (!coder) {
    problem = "not enough memory for the GIF coder";
    return false;
  }
  coder->begin(sink_of(file));
  const size_t width = static_cast<size_t>(image.width);
  if (progress != nullptr)
    progress_begin(*progress, "encode", "px",
                   static_cast<uint64_t>(width) * static_cast<uint64_t>(image.height));
  for (int row = 0; row < image.height && !file.failed; ++row) {
    coder->code(image_row(image, row), width);
    if (progress != nullptr) progress_advance(*progress, width);
  }
  coder->end();
  if (progress != nullptr) progress_end(*progress);
  return true;
}

}  // namespace

bool write_gif(OutputFile& file, const Image& image, const uint8_t colors[256][3],
               Progress& progress, std::string& problem) {
  engine::write_header(sink_of(file), engine::gif87a, image.width, image.height);
  engine::write_color_table(sink_of(file), colors);
  engine::write_image_descriptor(sink_of(file), image.width, image.height,
                                 engine::no_local_color_table);
  if (!write_image_data(file, image, &progress, problem)) return false;
  engine::write_trailer(sink_of(file));
  return true;
}

bool write_cycling_gif(OutputFile& file, const Image& image, int rotate, int frames,
                       const std::string& comment, Progress& progress, std::string& problem) {
  uint8_t colors[256][3];
  engine::rotated_palette(rotate, colors);
  const engine::GifSink sink = sink_of(file);
  engine::write_header(sink, engine::gif89a, image.width, image.height);
  engine::write_color_table(sink, colors);
  engine::write_loop_extension(sink);
  engine::write_comment(sink, comment);

  uint64_t data_start = 0, data_end = 0;
  uint8_t* copy = nullptr;
  for (int frame = 0; frame < frames && !file.failed; ++frame) {
    engine::rotated_palette((rotate + frame) % engine::cycle_ring_size, colors);
    engine::write_graphic_control(sink, cycle_step_cs);
    engine::write_image_descriptor(sink, image.width, image.height, engine::local_color_table);
    engine::write_color_table(sink, colors);
    if (frame == 0) {
      data_start = file.offset;
      if (!write_image_data(file, image, &progress, problem)) return false;
      data_end = file.offset;
      copy = new (std::nothrow) uint8_t[copy_bytes];
      if (copy == nullptr) {
        problem = "not enough memory to repeat the frames";
        return false;
      }
      progress_begin(progress, "frames", "frames", static_cast<uint64_t>(frames));
      progress_advance(progress, 1);
      continue;
    }
    for (uint64_t at = data_start; at < data_end && !file.failed;) {
      const size_t part = static_cast<size_t>(std::min<uint64_t>(copy_bytes, data_end - at));
      if (!output_read_back(file, at, copy, part)) break;
      output_write(file, copy, part);
      at += part;
    }
    progress_advance(progress, 1);
  }
  delete[] copy;
  progress_end(progress);
  engine::write_trailer(sink);
  return true;
}

void gif_film_begin(OutputFile& file, int width, int height, const uint8_t colors[256][3],
                    const std::string& comment) {
  const engine::GifSink sink = sink_of(file);
  engine::write_header(sink, engine::gif89a, width, height);
  engine::write_color_table(sink, colors);
  engine::write_loop_extension(sink);
  engine::write_comment(sink, comment);
}

bool gif_film_frame(OutputFile& file, const Image& image, int delay_cs, const uint8_t (*colors)[3],
                    std::string& problem) {
  const engine::GifSink sink = sink_of(file);
  engine::write_graphic_control(sink, delay_cs);
  if (colors == nullptr) {
    engine::write_image_descriptor(sink, image.width, image.height, engine::no_local_color_table);
  } else {
    engine::write_image_descriptor(sink, image.width, image.height, engine::local_color_table);
    engine::write_color_table(sink, colors);
  }
  return write_image_data(file, image, nullptr, problem);
}

void gif_film_end(OutputFile& file) { engine::write_trailer(sink_of(file)); }
