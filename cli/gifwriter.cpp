// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <vector>

#include "engine/blocks.h"
#include "engine/lzw.h"
#include "engine/palette.h"

namespace {

constexpr size_t copy_bytes = 1 << 16;

void to_file(void* context, const uint8_t* bytes, size_t count) {
  static_cast<OutputFile*>(context)->write(bytes, count);
}

engine::GifSink sink_of(OutputFile& file) { return {to_file, &file}; }

// ---- Image data: the LZW minimum code size, sub-blocks, block terminator ------------

// `progress`, when there is one, counts the pixels.
Result<> write_image_data(OutputFile& file, ImageRows image, Progress* progress) {
  std::optional<engine::LzwCoder> coder = engine::LzwCoder::make();
  if (!coder) return Problem{"not enough memory for the GIF coder"};
  coder->begin(sink_of(file));
  const size_t width = static_cast<size_t>(image.width);
  if (progress != nullptr)
    progress_begin(*progress, "encode", "px",
                   static_cast<uint64_t>(width) * static_cast<uint64_t>(image.height));
  for (int row = 0; row < image.height && !file.failed(); ++row) {
    coder->code(image.wait_row(row), width);
    image.done_with(row);
    if (progress != nullptr) progress_advance(*progress, width);
  }
  coder->end();
  if (progress != nullptr) progress_end(*progress);
  return {};
}

// The data of the frame written from `start` to `end`, again at the end.
void repeat_data(OutputFile& file, uint64_t start, uint64_t end, uint8_t* copy) {
  for (uint64_t at = start; at < end && !file.failed();) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(copy_bytes, end - at));
    if (!file.read_back(at, copy, part)) return;
    file.write(copy, part);
    at += part;
  }
}

}  // namespace

Result<> write_gif(OutputFile& file, ImageRows image, const uint8_t colors[256][3],
                   Progress& progress) {
  engine::write_header(sink_of(file), engine::gif87a, image.width, image.height);
  engine::write_color_table(sink_of(file), colors);
  engine::write_image_descriptor(sink_of(file), image.width, image.height,
                                 engine::no_local_color_table);
  if (Result<> data = write_image_data(file, image, &progress); !data) return data;
  engine::write_trailer(sink_of(file));
  return {};
}

Result<> write_cycling_gif(OutputFile& file, ImageRows image, int rotate, int frames,
                           const std::string& comment, Progress& progress) {
  uint8_t colors[256][3];
  engine::rotated_palette(rotate, colors);
  gif_film_begin(file, image.width, image.height, colors, comment);
  const engine::GifSink sink = sink_of(file);
  uint64_t data_start = 0, data_end = 0;
  std::vector<uint8_t> copy;
  for (int frame = 0; frame < frames && !file.failed(); ++frame) {
    engine::rotated_palette((rotate + frame) % engine::cycle_ring_size, colors);
    engine::write_graphic_control(sink, cycle_step_cs);
    engine::write_image_descriptor(sink, image.width, image.height, engine::local_color_table);
    engine::write_color_table(sink, colors);
    if (frame == 0) {
      data_start = file.offset();
      if (Result<> data = write_image_data(file, image, &progress); !data) return data;
      data_end = file.offset();
      try {
        copy.resize(copy_bytes);
      } catch (const std::bad_alloc&) {
        return Problem{"not enough memory to repeat the frames"};
      }
      progress_begin(progress, "frames", "frames", static_cast<uint64_t>(frames));
    } else {
      repeat_data(file, data_start, data_end, copy.data());
    }
    progress_advance(progress, 1);
  }
  progress_end(progress);
  engine::write_trailer(sink);
  return {};
}

void gif_film_begin(OutputFile& file, int width, int height, const uint8_t colors[256][3],
                    const std::string& comment) {
  const engine::GifSink sink = sink_of(file);
  engine::write_header(sink, engine::gif89a, width, height);
  engine::write_color_table(sink, colors);
  engine::write_loop_extension(sink);
  engine::write_comment(sink, comment);
}

Result<> gif_film_frame(OutputFile& file, const Image& image, int delay_cs,
                        const uint8_t (*colors)[3]) {
  const engine::GifSink sink = sink_of(file);
  engine::write_graphic_control(sink, delay_cs);
  if (colors == nullptr) {
    engine::write_image_descriptor(sink, image.width, image.height, engine::no_local_color_table);
  } else {
    engine::write_image_descriptor(sink, image.width, image.height, engine::local_color_table);
    engine::write_color_table(sink, colors);
  }
  return write_image_data(file, ImageRows(image), nullptr);
}

void gif_film_end(OutputFile& file) { engine::write_trailer(sink_of(file)); }

void gif_comment(OutputFile& file, const std::string& text) {
  engine::write_comment(sink_of(file), text);
}
