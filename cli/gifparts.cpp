// SPDX-License-Identifier: GPL-3.0-or-later
// A GIF file walked block by block (GIF89a's grammar: header, logical screen
// and its colour table, then extensions and images, each a chain of
// sub-blocks, until the trailer) through a buffer filled by pread, so that
// no block is decoded and memory stays that of the buffer.
#include "cli/gifparts.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/parts.h"
#include "engine/blocks.h"

namespace {

constexpr size_t buffer_bytes = 1 << 20;
constexpr size_t screen_bytes = 13;       // header and logical screen descriptor
constexpr size_t descriptor_bytes = 9;    // an image descriptor after its separator
constexpr uint8_t extension_introducer = 0x21, image_separator = 0x2C, trailer = 0x3B;
constexpr uint8_t comment_label = 0xFE;
constexpr uint8_t table_present = 0x80, table_size_bits = 0x07;

// The bytes of a file in order from the start, a buffer at a time.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd), buffer_(buffer_bytes) {}

  uint64_t position() const { return position_; }
  // Every byte read from now on is appended to `into`, until keep(nullptr).
  void keep(std::vector<uint8_t>* into) { kept_ = into; }
  // The next byte; false at the end of the file, or when it cannot be read
  // (error() says which).
  bool byte(uint8_t& value) {
    if (at_ == held_ && !fill()) return false;
    value = buffer_[at_++];
    ++position_;
    if (kept_ != nullptr) kept_->push_back(value);
    return true;
  }
  // The next `count` bytes, into `into` when it is not null.
  bool bytes(size_t count, uint8_t* into) {
    for (uint8_t value; count > 0; --count) {
      if (!byte(value)) return false;
      if (into != nullptr) *into++ = value;
    }
    return true;
  }
  // A chain of sub-blocks to its terminator, its data appended to `data`
  // when that is not null.
  bool sub_blocks(std::string* data) {
    for (uint8_t size; byte(size) && size > 0;) {
      const size_t start = data == nullptr ? 0 : data->size();
      if (data != nullptr) data->resize(start + size);
      if (!bytes(size, data == nullptr ? nullptr : reinterpret_cast<uint8_t*>(data->data()) + start))
        return false;
    }
    return error_ == 0 && !ended_;
  }
  int error() const { return error_; }

 private:
  bool fill() {
    for (;;) {
      const ssize_t n = pread(fd_, buffer_.data(), buffer_.size(), off_t(position_));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      if (n <= 0) {
        ended_ = n == 0;
        return false;
      }
      held_ = size_t(n);
      at_ = 0;
      return true;
    }
  }

  int fd_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0, held_ = 0;
  uint64_t position_ = 0;
  int error_ = 0;
  bool ended_ = false;
  std::vector<uint8_t>* kept_ = nullptr;
};

size_t table_bytes(uint8_t flags) {
  return (flags & table_present) == 0 ? 0 : 3u << ((flags & table_size_bits) + 1);
}

// What stopped `reader`.
std::string cut_short(const Reader& reader) {
  if (reader.error() != 0)
    return std::string("it cannot be read further: ") + std::strerror(reader.error());
  return "it is cut short";
}

// The blocks after the beginning: the part's record, the frames, the
// trailer, and nothing after it.
void read_blocks(Reader& reader, GifPart& part) {
  bool recorded = false;
  for (uint8_t introducer; reader.byte(introducer);) {
    if (introducer == trailer) {
      part.frames_end = reader.position() - 1;
      uint8_t more;
      if (reader.byte(more)) part.damage = "it goes on after its trailer";
      return;
    }
    if (introducer == extension_introducer) {
      uint8_t label = 0;
      if (!reader.byte(label)) break;
      const bool record = !recorded && label == comment_label;
      std::string text;
      if (!reader.sub_blocks(record ? &text : nullptr)) break;
      if (record) {
        part.record = text;
        part.frames_start = reader.position();
        recorded = true;
      }
      continue;
    }
    if (introducer != image_separator) {
      part.damage = "it holds something other than GIF blocks";
      return;
    }
    // The record comes before the frames.
    recorded = true;
    uint8_t descriptor[descriptor_bytes];
    if (!reader.bytes(descriptor_bytes, descriptor) ||
        !reader.bytes(table_bytes(descriptor[descriptor_bytes - 1]) + 1, nullptr) ||
        !reader.sub_blocks(nullptr))
      break;
    ++part.frames;
  }
  part.damage = cut_short(reader);
}

}  // namespace

Result<GifPart> read_gif_part(int fd) {
  Reader reader(fd);
  GifPart part;
  reader.keep(&part.beginning);
  uint8_t screen[screen_bytes];
  if (!reader.bytes(screen_bytes, screen) || std::memcmp(screen, engine::gif89a, 6) != 0)
    return Problem{reader.error() != 0
                       ? std::string("cannot be read: ") + std::strerror(reader.error())
                       : std::string("is no GIF film")};
  if (!reader.bytes(table_bytes(screen[10]), nullptr))
    return Problem{"is no GIF film: " + cut_short(reader)};
  // The extensions up to the film's comment.
  for (uint8_t introducer, label;
       reader.byte(introducer) && introducer == extension_introducer && reader.byte(label);) {
    std::string text;
    if (!reader.sub_blocks(label == comment_label ? &text : nullptr)) break;
    if (label == comment_label) {
      part.comment = text;
      reader.keep(nullptr);
      read_blocks(reader, part);
      return part;
    }
  }
  return Problem{"is no GIF film of vortalis-render: it holds no record of its film"};
}

Result<> join_gif(const std::vector<GifJoined>& parts, OutputFile& file) {
  if (parts.empty()) return {};
  const std::vector<uint8_t>& beginning = parts.front().part->beginning;
  file.write(beginning.data(), beginning.size());
  std::vector<uint8_t> buffer(buffer_bytes);
  for (const GifJoined& joined : parts) {
    for (uint64_t at = joined.part->frames_start; at < joined.part->frames_end && !file.failed();) {
      const size_t count = size_t(std::min<uint64_t>(buffer.size(), joined.part->frames_end - at));
      const ssize_t n = pread(joined.fd, buffer.data(), count, off_t(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        return Problem{"cannot read " + joined.name + ": " +
                       (n < 0 ? std::strerror(errno) : "it was cut short while it was joined")};
      file.write(buffer.data(), size_t(n));
      at += uint64_t(n);
    }
  }
  const uint8_t end = trailer;
  file.write(&end, 1);
  if (file.failed()) return file.write_problem();
  return {};
}
