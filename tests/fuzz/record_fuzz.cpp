// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of a picture's record (--from) on any PNG file: the input as
// a whole file when its first byte is even, else its rest as the text of
// the Description chunk of a small PNG that is otherwise whole. A record is
// read or refused; a refusal is one line without a control character and
// of a line's length however long the record's lines; a record read has
// only values within the limits that the program draws.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "record/numbers.h"
#include "png_bytes.h"
#include "record/png/picturefile.h"
#include "record/record.h"

namespace {

constexpr size_t longest_line = 400;

void check(bool holds, const char* what, const std::string& detail) {
  if (holds) return;
  std::fprintf(stderr, "record: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The file, in memory, named as a file of this process's.
  static const int fd = memfd_create("record-fuzz.png", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string file = data[0] % 2 == 0 ? rest : png_with_description(rest, 3, 2);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, file.data(), file.size(), 0) != ssize_t(file.size()))
    std::abort();
  const Result<Recorded> recorded = read_recorded(path);
  if (!recorded) {
    const std::string& line = recorded.problem().text;
    check(line.size() <= longest_line, "a line too long", line.substr(0, 200));
    for (char c : line)
      check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "a control character in", line);
    return 0;
  }
  check(recorded->width >= 1 && recorded->width <= largest_side && recorded->height >= 1 &&
            recorded->height <= largest_side,
        "a size out of range", std::to_string(recorded->width));
  check(recorded->rotate >= 0 && recorded->rotate < rotations, "a rotation out of range", "");
  const engine::Window nearest = nearest_window(recorded->window);
  for (const FieldLimit& limit : limits) {
    const double value = nearest.*limit.nearest;
    check(engine::limited(limit.limit, value) == value, "a value beyond the limits",
          std::to_string(value));
  }
  return 0;
}
