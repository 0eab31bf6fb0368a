// SPDX-License-Identifier: GPL-3.0-or-later
// A kept picture's file is created only where no file of its name is (one
// system call that fails on any name taken, even by a dangling link), so
// that nothing is ever written over, and the next name is tried; one that
// cannot be written whole is removed again.
#include "record/png/picturefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "record/numbers.h"
#include "record/png/pngcoder.h"
#include "record/png/pngreader.h"
#include "record/quoting.h"

namespace {

// The picture's rows in memory into a file.
class FileEnds : public PngEnds {
 public:
  FileEnds(std::FILE* file, const PictureToKeep& kept) : file_(file), kept_(kept) {}

  void write(const void* bytes, size_t count) override {
    if (!failed_ && std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
  }
  bool failed() const override { return failed_; }
  const uint8_t* row(int row) override {
    return kept_.pixels + size_t(row) * size_t(kept_.picture.width);
  }

 private:
  std::FILE* file_;
  const PictureToKeep& kept_;
  bool failed_ = false;
};

std::string kept_name(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "vortalis-%03d.png", number);
  return name;
}

// The PNG of `kept` into the new file `fd`, which it closes.
Result<> write_kept(int fd, const char* program, const PictureToKeep& kept) {
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    return Problem{std::strerror(errno)};
  }
  FileEnds ends(file, kept);
  const Result<> coded =
      write_png({kept.picture.width, kept.picture.height, kept.colors,
                 std::string(program) + " " VORTALIS_VERSION,
                 record_text(program, kept.picture, still_command(kept.picture))},
                ends);
  const int error = ends.failed() ? errno : 0;
  const bool closed = std::fclose(file) == 0;
  if (!coded) return coded.problem();
  if (ends.failed() || !closed) return Problem{std::strerror(ends.failed() ? error : errno)};
  return {};
}

}  // namespace

Result<Recorded> read_recorded(const std::string& path) {
  const Result<PngRecord> png = read_png_record(path);
  if (!png) return png.problem();
  Result<Recorded> recorded = read_record(png->description);
  if (!recorded) return Problem{quoted(path) + " " + recorded.problem().text};
  if (png->width > largest_side || png->height > largest_side)
    return Problem{quoted(path) + " is " + size_text(png->width, png->height) +
                   ", larger than vortalis-render makes its pictures"};
  recorded->width = png->width;
  recorded->height = png->height;
  return recorded;
}

Result<std::string> keep_picture(const char* program, const PictureToKeep& kept) {
  for (int number = 1; number <= most_kept_pictures; ++number) {
    const std::string name = kept_name(number);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Problem{"cannot write " + quoted(name) + ": " + std::strerror(errno)};
    if (Result<> written = write_kept(fd, program, kept); !written) {
      unlink(name.c_str());
      return Problem{"cannot write " + quoted(name) + ": " + written.problem().text};
    }
    return name;
  }
  return Problem{kept_name(1) + " to " + kept_name(most_kept_pictures) +
                 " are all taken: rename some and try again"};
}
