// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG file. libpng writes through our own write function into the
// caller's sink, so a failed write is the sink's business (it stops the
// coding, and the caller deals with the file) and libpng's error exit is
// left only for its own failures. libpng leaves by longjmp: nothing between
// setjmp and the calls holds anything that needs a destructor.
#include "record/png/pngcoder.h"

#include <png.h>

#include <csetjmp>

namespace {

constexpr char software_keyword[] = "Software";

void write_bytes(png_structp png, png_bytep bytes, png_size_t count) {
  static_cast<PngEnds*>(png_get_io_ptr(png))->write(bytes, count);
}

void flush_bytes(png_structp) {}

}  // namespace

Result<> write_png(const PngPicture& picture, PngEnds& ends) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return Problem{"not enough memory for the PNG coder"};
  }

  png_color table[256];
  for (int z = 0; z < 256; ++z) {
    table[z].red = static_cast<png_byte>(picture.colors[z][0] << 2);
    table[z].green = static_cast<png_byte>(picture.colors[z][1] << 2);
    table[z].blue = static_cast<png_byte>(picture.colors[z][2] << 2);
  }
  png_text text[2] = {};
  text[0].compression = PNG_TEXT_COMPRESSION_NONE;
  text[0].key = const_cast<char*>(software_keyword);
  text[0].text = const_cast<char*>(picture.software.c_str());
  text[1].compression = PNG_TEXT_COMPRESSION_NONE;
  text[1].key = const_cast<char*>(png_description_keyword);
  text[1].text = const_cast<char*>(picture.description.c_str());

  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Problem{"the PNG coder failed (not enough memory?)"};
  }
  png_set_write_fn(png, &ends, write_bytes, flush_bytes);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, table, 256);
  png_set_text(png, info, text, 2);
  // Filters do not help indexed pixels.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int row = 0; row < picture.height && !ends.failed(); ++row) {
    png_write_row(png, ends.row(row));
    ends.coded(row);
  }
  if (!ends.failed()) png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}
