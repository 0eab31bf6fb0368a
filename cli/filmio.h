// SPDX-License-Identifier: GPL-3.0-or-later
// The film module's files, read and written through FFmpeg's libraries by
// descriptor: an AVIOContext of our own over the descriptor that the output
// file was made with, or that a part was opened with, at positions of its
// own (a muxer seeks to fill in sizes). MP4's faststart, which reads the film
// back to move its index to the front, opens another such context over the
// same descriptor instead of the file's name: nothing is ever opened by
// name.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

#include "record/result.h"

// "what: FFmpeg's reason for `error`", or "what: not enough memory"
std::string fault(const std::string& what, int error);

// An FFmpeg call's status: below 0, the problem of `what` with FFmpeg's
// reason for it, or with lack of memory where that is what it was: the
// encoders tell a failed allocation as another error (cli/memory.h).
Result<> checked(int status, const std::string& what);

// `count` bytes in hexadecimal, two lower-case digits each.
std::string hex_text(const uint8_t* bytes, size_t count);

// Where a context reads or writes next in the file.
struct FileIo {
  int fd;
  int64_t position = 0;
};

// A context over `io`, for writing or reading; null without memory.
AVIOContext* open_io(FileIo& io, bool writing);
void close_io(AVIOContext*& context);

// Writes the trailer of `format` and what `file` holds: FFmpeg's status,
// or the error of a write that failed on the way.
int finish_writing(AVFormatContext& format, AVIOContext* file);

// `format`, a muxer, writes through `file`, and reopens the film over the
// descriptor `fd`, which stays where it is while the muxer lives.
void write_through(AVFormatContext& format, AVIOContext* file, const int& fd);
