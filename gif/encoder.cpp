// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF87a encoder's file side: the blocks of engine/blocks.h and the image
// data of the LZW coder, read from the screen row by row, with the rows
// already read marked at both edges of the screen.
#include "gif/encoder.h"

#include <iterator>
#include <optional>

#include "core/state.h"
#include "core/tune.h"
#include "display/framebuffer.h"
#include "engine/blocks.h"
#include "engine/lzw.h"
#include "gif/outcome.h"
#include "platform/pc.h"

std::FILE* savegif = nullptr;

namespace {

constexpr int barcolor_start = 2;
constexpr int mark_spacing = 300;  // one edge mark for each 300 pixels of width

// The rows in the order written: GIF's four interlace passes, then the
// straight pass from the top, which is the one used.
struct Pass {
  int intstart;
  int intinc;
};
constexpr Pass passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}, {0, 1}};
constexpr int first_pass = 4;

bool write_failed = false;

void file_write(void*, const uint8_t* bytes, size_t count) {
  if (write_failed) return;
  if (std::fwrite(bytes, 1, count, savegif) != count) write_failed = true;
}

constexpr engine::GifSink file_sink = {file_write, nullptr};

int read_pixel(int i, int j) { return state.altgetpixel == 1 ? getpixelb(i, j) : getpixel(i, j); }

// The row's pixels into the coder, a buffer at a time.
void code_row(engine::LzwCoder& coder, int ydot, int iwidth) {
  uint8_t pixels[1280];
  for (int xdot = 0; xdot < iwidth;) {
    size_t count = 0;
    while (xdot < iwidth && count < std::size(pixels))
      pixels[count++] = static_cast<uint8_t>(read_pixel(xdot++, ydot));
    coder.code(pixels, count);
  }
}

// Progress: the rows read so far are marked at both edges of the screen.
void mark_row(int ydot, int barcolor) {
  state.activebank = -1;
  for (int i = 0; i * mark_spacing < state.xres; ++i) {
    plot(i, ydot, barcolor);
    plot(state.xres - 1 - i, ydot, barcolor);
  }
}

void write_pixels(engine::LzwCoder& coder, int iwidth, int iheight) {
  int barcolor = barcolor_start;
  int intpass = first_pass;
  int ydot = passes[intpass].intstart;
  for (int rows = 0; rows < iheight && !write_failed; ++rows) {
    code_row(coder, ydot, iwidth);
    if (ydot % 4 == 0) barcolor = (barcolor + 1) % 256;
    mark_row(ydot, barcolor);
    ydot += passes[intpass].intinc;
    while (ydot >= iheight && intpass + 1 < static_cast<int>(std::size(passes))) {
      ++intpass;
      ydot = passes[intpass].intstart;
    }
  }
}

// The image descriptor and the image data, with a coder of the save's own;
// false, and nothing written, when the coder's memory cannot be had.
bool write_image(int iwidth, int iheight) {
  std::optional<engine::LzwCoder> coder = engine::LzwCoder::make();
  if (!coder) return false;
  engine::write_image_descriptor(file_sink, iwidth, iheight, engine::no_local_color_table);
  if (write_failed) return true;
  coder->begin(file_sink);
  state.activebank = -1;
  write_pixels(*coder, iwidth, iheight);
  coder->end();
  return true;
}

// Everything written so far reaches the file, and the file is closed.
void close_gif() {
  if (std::fflush(savegif) != 0 || std::ferror(savegif)) write_failed = true;
  if (std::fclose(savegif) != 0) write_failed = true;
  savegif = nullptr;
}

}  // namespace

void creategif(int swidth, int sheight) {
  if (savegif == nullptr) {
    saveflag = save_cannot_create;
    return;
  }
  write_failed = false;
  engine::write_header(file_sink, engine::gif87a, swidth, sheight);
  uint8_t gcmap[pc::dac_entries][3];
  for (int z = 0; z < pc::dac_entries; ++z) {
    pc::outp(pc::dac_read_index_port, static_cast<uint8_t>(z));
    for (int k = 0; k < 3; ++k) gcmap[z][k] = pc::inp(pc::dac_data_port);
  }
  engine::write_color_table(file_sink, gcmap);
}

void writeimage(int iwidth, int iheight) {
  if (savegif == nullptr) {
    saveflag = save_cannot_create;
    return;
  }
  if (!write_image(iwidth, iheight)) saveflag = save_no_memory;
  engine::write_trailer(file_sink);
  // The file is whole and closed before anything that may wait: the program
  // can be ended only while it waits.
  close_gif();
  if (write_failed) {
    saveflag = save_write_failed;
    std::remove(state.gifname);
  } else if (saveflag != save_no_memory) {
    saveflag = save_written;
  }
  state.activebank = -1;
  play_tune();
  pc::getch();
}
