// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG file read through libpng up to its first image data, where
// write_png puts its text chunks. It is opened without blocking and read
// only when it is a regular file: a FIFO or a device named as the picture
// would never end. libpng's errors and warnings (a text
// chunk whose checksum is wrong, which it then leaves out) are not shown:
// the one line of a refusal says what is wrong with the file. libpng leaves by longjmp: nothing
// between setjmp and the calls holds anything that needs a destructor.
#include "record/png/pngreader.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "record/png/pngcoder.h"
#include "record/quoting.h"

namespace {

constexpr size_t signature_bytes = 8;

void ignore_warning(png_structp, png_const_charp) {}

// libpng's own words stay unsaid: the refusal names the file.
[[noreturn]] void leave(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The record of the PNG file open as `file`, its signature already read,
// into `record`, which lives outside the frame that setjmp returns to.
Result<> read_from(FILE* file, const std::string& path, PngRecord& record) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leave, ignore_warning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Problem{"not enough memory to read " + quoted(path)};
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Problem{quoted(path) + " is a damaged PNG file"};
  }
  png_init_io(png, file);
  png_set_sig_bytes(png, int(signature_bytes));
  png_read_info(png, info);
  record.width = int(png_get_image_width(png, info));
  record.height = int(png_get_image_height(png, info));
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int k = 0; k < count; ++k)
    if (std::strcmp(texts[k].key, png_description_keyword) == 0)
      record.description.assign(texts[k].text, texts[k].text_length);
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

}  // namespace

Result<PngRecord> read_png_record(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened;
  if (fd < 0 || fstat(fd, &opened) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    return Problem{"cannot read " + quoted(path) + ": " + std::strerror(error)};
  }
  if (!S_ISREG(opened.st_mode)) {
    close(fd);
    return Problem{quoted(path) + " is not a regular file, so not a PNG file"};
  }
  FILE* file =
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    return Problem{"cannot read " + quoted(path) + ": " + std::strerror(error)};
  }
  png_byte signature[signature_bytes] = {};
  const bool png = std::fread(signature, 1, signature_bytes, file) == signature_bytes &&
                   png_sig_cmp(signature, 0, signature_bytes) == 0;
  PngRecord record;
  const Result<> read =
      png ? read_from(file, path, record) : Problem{quoted(path) + " is not a PNG file"};
  std::fclose(file);
  if (!read) return read.problem();
  return record;
}
