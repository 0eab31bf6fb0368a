// The GIF files, one function per block of the format. The image data come
// from the program's own LZW coder (gif/encoder.h), whose bytes are handed
// straight to the output file.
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

#include "gif/encoder.h"

namespace {

constexpr uint8_t globalcolortable = 0xF7;  // present, 8-bit resolution, 256 entries
constexpr uint8_t localcolortable = 0x87;   // present, not interlaced, 256 entries
constexpr uint8_t imagestart = 0x2C;
constexpr uint8_t extensionstart = 0x21;
constexpr uint8_t graphiccontrollabel = 0xF9;
constexpr uint8_t commentlabel = 0xFE;
constexpr uint8_t applicationlabel = 0xFF;
constexpr uint8_t donotdispose = 1 << 2;    // disposal method 1: the next frame covers this one
constexpr uint8_t terminator = 0x3B;
constexpr size_t largest_subblock = 255;
constexpr int ring_size = 255;
constexpr size_t copy_bytes = 1 << 16;

void putword(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// ---- Header and logical screen descriptor (13 bytes) ---------------------------

void writeheader(OUTPUTFILE& file, const char* signature, int width, int height) {
  uint8_t header[13] = {};
  std::memcpy(header, signature, 6);
  putword(header + 6, width);
  putword(header + 8, height);
  header[10] = globalcolortable;
  header[11] = 0;  // background colour index
  header[12] = 0;  // no aspect ratio given
  outputwrite(file, header, sizeof header);
}

// ---- Colour table: 256 entries, 8-bit red, green, blue ----------------------------

void writecolourtable(OUTPUTFILE& file, const uint8_t colours[256][3]) {
  uint8_t table[768];
  for (int z = 0; z < 256; ++z)
    for (int k = 0; k < 3; ++k) table[3 * z + k] = static_cast<uint8_t>(colours[z][k] << 2);
  outputwrite(file, table, sizeof table);
}

// ---- NETSCAPE2.0 application extension: loop for ever -----------------------------

void writeloopextension(OUTPUTFILE& file) {
  const uint8_t extension[19] = {extensionstart, applicationlabel, 11,
                                 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                 3, 1, 0, 0,  // sub-block 1: loop count 0, for ever
                                 0};
  outputwrite(file, extension, sizeof extension);
}

// ---- Comment extension -------------------------------------------------------------

void writecomment(OUTPUTFILE& file, const std::string& text) {
  const uint8_t start[2] = {extensionstart, commentlabel};
  outputwrite(file, start, 2);
  for (size_t at = 0; at < text.size(); at += largest_subblock) {
    const size_t part = std::min(largest_subblock, text.size() - at);
    const uint8_t length = static_cast<uint8_t>(part);
    outputwrite(file, &length, 1);
    outputwrite(file, text.data() + at, part);
  }
  const uint8_t end = 0;
  outputwrite(file, &end, 1);
}

// ---- Graphic control extension: the frame's delay ----------------------------------

void writegraphiccontrol(OUTPUTFILE& file, int delay_cs) {
  uint8_t extension[8] = {extensionstart, graphiccontrollabel, 4, donotdispose};
  putword(extension + 4, delay_cs);
  extension[6] = 0;  // no transparent colour
  extension[7] = 0;
  outputwrite(file, extension, sizeof extension);
}

// ---- Image descriptor (10 bytes) -------------------------------------------------

void writedescriptor(OUTPUTFILE& file, int width, int height, uint8_t flags) {
  uint8_t descriptor[10] = {imagestart};
  putword(descriptor + 1, 0);
  putword(descriptor + 3, 0);
  putword(descriptor + 5, width);
  putword(descriptor + 7, height);
  descriptor[9] = flags;
  outputwrite(file, descriptor, sizeof descriptor);
}

// ---- Image data: the LZW minimum code size, sub-blocks, block terminator ------------

void tofile(void* context, const uint8_t* bytes, size_t count) {
  outputwrite(*static_cast<OUTPUTFILE*>(context), bytes, count);
}

// `progress`, when there is one, counts the pixels.
bool writeimagedata(OUTPUTFILE& file, const IMAGE& image, PROGRESS* progress,
                    std::string& problem) {
  if (!lzwallocate()) {
    lzwfree();
    problem = "not enough memory for the GIF coder";
    return false;
  }
  const uint8_t codesize = startbits;
  outputwrite(file, &codesize, 1);
  lzwbegin(GIFSINK{tofile, &file});
  const size_t width = static_cast<size_t>(image.width);
  if (progress != nullptr)
    progressbegin(*progress, "encode", "px",
                  static_cast<uint64_t>(width) * static_cast<uint64_t>(image.height));
  for (int row = 0; row < image.height && !file.failed; ++row) {
    lzwpixels(image.pixels.get() + static_cast<size_t>(row) * width, width);
    if (progress != nullptr) progressadvance(*progress, width);
  }
  lzwend();
  lzwfree();
  if (progress != nullptr) progressend(*progress);
  return true;
}

void writetrailer(OUTPUTFILE& file) { outputwrite(file, &terminator, 1); }

}  // namespace

bool writegif(OUTPUTFILE& file, const IMAGE& image, const uint8_t colours[256][3], PROGRESS& progress,
              std::string& problem) {
  writeheader(file, "GIF87a", image.width, image.height);
  writecolourtable(file, colours);
  writedescriptor(file, image.width, image.height, 0);  // no local colour table, not interlaced
  if (!writeimagedata(file, image, &progress, problem)) return false;
  writetrailer(file);
  return true;
}

bool writecyclinggif(OUTPUTFILE& file, const IMAGE& image, int rotate, int frames,
                     const std::string& comment, PROGRESS& progress, std::string& problem) {
  uint8_t colours[256][3];
  rotatedpalette(rotate, colours);
  writeheader(file, "GIF89a", image.width, image.height);
  writecolourtable(file, colours);
  writeloopextension(file);
  writecomment(file, comment);

  uint64_t datastart = 0, dataend = 0;
  uint8_t* copy = nullptr;
  for (int frame = 0; frame < frames && !file.failed; ++frame) {
    rotatedpalette((rotate + frame) % ring_size, colours);
    writegraphiccontrol(file, cycle_step_cs);
    writedescriptor(file, image.width, image.height, localcolortable);
    writecolourtable(file, colours);
    if (frame == 0) {
      datastart = file.offset;
      if (!writeimagedata(file, image, &progress, problem)) return false;
      dataend = file.offset;
      copy = new (std::nothrow) uint8_t[copy_bytes];
      if (copy == nullptr) {
        problem = "not enough memory to repeat the frames";
        return false;
      }
      progressbegin(progress, "frames", "frames", static_cast<uint64_t>(frames));
      progressadvance(progress, 1);
      continue;
    }
    for (uint64_t at = datastart; at < dataend && !file.failed;) {
      const size_t part = static_cast<size_t>(std::min<uint64_t>(copy_bytes, dataend - at));
      if (!outputreadback(file, at, copy, part)) break;
      outputwrite(file, copy, part);
      at += part;
    }
    progressadvance(progress, 1);
  }
  delete[] copy;
  progressend(progress);
  writetrailer(file);
  return true;
}

void gif_film_begin(OUTPUTFILE& file, int width, int height, const uint8_t colours[256][3],
                    const std::string& comment) {
  writeheader(file, "GIF89a", width, height);
  writecolourtable(file, colours);
  writeloopextension(file);
  writecomment(file, comment);
}

bool gif_film_frame(OUTPUTFILE& file, const IMAGE& image, int delay_cs, const uint8_t (*colours)[3],
                    std::string& problem) {
  writegraphiccontrol(file, delay_cs);
  if (colours == nullptr) {
    writedescriptor(file, image.width, image.height, 0);  // the global colour table
  } else {
    writedescriptor(file, image.width, image.height, localcolortable);
    writecolourtable(file, colours);
  }
  return writeimagedata(file, image, nullptr, problem);
}

void gif_film_end(OUTPUTFILE& file) { writetrailer(file); }
