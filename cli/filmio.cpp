// SPDX-License-Identifier: GPL-3.0-or-later
// pread and pwrite at the context's own position, so that the descriptor's
// offset is never used and two contexts over one file do not disturb each
// other.
#include "cli/filmio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "cli/memory.h"

namespace {

// The buffer of each context over the descriptor.
constexpr int io_buffer_bytes = 1 << 16;

int write_bytes(void* opaque, uint8_t* bytes, int count) {
  auto& io = *static_cast<FileIo*>(opaque);
  // pwrite may take fewer bytes than asked: if 40000 of 65536 go, the next turn sends the other
  // 25536 from where the first stopped. The position moves with each piece, so after an error it
  // stands behind what was written.
  for (int done = 0; done < count;) {
    const ssize_t n = pwrite(io.fd, bytes + done, size_t(count - done), off_t(io.position));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    done += int(n);
    io.position += n;
  }
  return count;
}

int read_bytes(void* opaque, uint8_t* into, int count) {
  auto& io = *static_cast<FileIo*>(opaque);
  for (;;) {
    // One successful read is enough, even a short one, since FFmpeg asks again for the rest.
    const ssize_t n = pread(io.fd, into, size_t(count), off_t(io.position));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    // The end of the file needs its own code; FFmpeg's read callbacks are not to return 0 for it.
    if (n == 0) return AVERROR_EOF;
    io.position += n;
    return int(n);
  }
}

int64_t seek_to(void* opaque, int64_t offset, int whence) {
  auto& io = *static_cast<FileIo*>(opaque);
  struct stat file;
  // AVSEEK_SIZE is a question, not a move: the size is returned and the position stays. It is
  // tested first, and as a bit, since it may come with other flags.
  if ((whence & AVSEEK_SIZE) != 0 || whence == SEEK_END) {
    if (fstat(io.fd, &file) != 0) return AVERROR(errno);
    if ((whence & AVSEEK_SIZE) != 0) return file.st_size;
    offset += file.st_size;
  } else if (whence == SEEK_CUR) {
    offset += io.position;
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  // A refused seek leaves the position as it was. One past the end is accepted: from the end of a
  // 100-byte file, -10 gives 90 and 10 gives 110.
  if (offset < 0) return AVERROR(EINVAL);
  return io.position = offset;
}

// The muxer's reopening of the film (faststart's reading): a reading
// context over the same descriptor, whatever the name.
int open_again(AVFormatContext* format, AVIOContext** context, const char*, int flags,
               AVDictionary**) {
  if (flags != AVIO_FLAG_READ) return AVERROR(EPERM);
  auto io = std::make_unique<FileIo>(FileIo{*static_cast<const int*>(format->opaque)});
  *context = open_io(*io, false);
  if (*context == nullptr) return AVERROR(ENOMEM);
  // The context's opaque pointer owns the FileIo from here until close_again deletes it; on the
  // failure above, the unique_ptr still frees it.
  io.release();
  return 0;
}

int close_again(AVFormatContext*, AVIOContext* context) {
  // Deleted first, while the context that points to it still exists. Only contexts from open_again
  // may come here, as the writer's own FileIo is a member of Coder and not on the heap.
  delete static_cast<FileIo*>(context->opaque);
  close_io(context);
  return 0;
}

}  // namespace

// The context keeps the address of `io`, which must therefore outlive it and stay in place.
AVIOContext* open_io(FileIo& io, bool writing) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(io_buffer_bytes));
  if (buffer == nullptr) return nullptr;
  AVIOContext* context =
      avio_alloc_context(buffer, io_buffer_bytes, writing ? 1 : 0, &io,
                         writing ? nullptr : read_bytes, writing ? write_bytes : nullptr, seek_to);
  // A failed call does not take over the buffer.
  if (context == nullptr) av_free(buffer);
  return context;
}

void close_io(AVIOContext*& context) {
  if (context == nullptr) return;
  // Freed through the context, as FFmpeg may have replaced the buffer given at first, and
  // separately, as avio_context_free leaves it. Nothing is flushed here and the descriptor stays
  // open.
  av_freep(&context->buffer);
  avio_context_free(&context);
}

std::string fault(const std::string& what, int error) {
  if (error == AVERROR(ENOMEM)) return what + ": not enough memory";
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(error, text, sizeof text);
  return what + ": " + text;
}

std::string hex_text(const uint8_t* bytes, size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  // The high half comes first: 0xa7 gives "a7".
  for (size_t k = 0; k < count; ++k) text += {digits[bytes[k] >> 4], digits[bytes[k] & 15]};
  return text;
}

Result<> checked(int status, const std::string& what) {
  if (status >= 0) return {};
  return Problem{fault(what, memory_to_spare() ? status : AVERROR(ENOMEM))};
}

int finish_writing(AVFormatContext& format, AVIOContext* file) {
  const int status = av_write_trailer(&format);
  avio_flush(file);
  // The trailer's own failure comes first; otherwise an error that the context kept from an
  // earlier write, or from this flush, turns apparent success into failure.
  return status >= 0 && file->error < 0 ? file->error : status;
}

void write_through(AVFormatContext& format, AVIOContext* file, const int& fd) {
  format.pb = file;
  format.flags |= AVFMT_FLAG_CUSTOM_IO;
  // The address is stored, not the number, for open_again to read later; that is why `fd` comes by
  // reference.
  format.opaque = const_cast<int*>(&fd);
  format.io_open = open_again;
  format.io_close2 = close_again;
}
