// The output file: made so that an existing file is never replaced unless
// asked, and so that a failure leaves nothing behind.
//
// Without --force the file is created exclusively (O_EXCL) under its own
// name, before anything is rendered: an existing file, even a dangling
// symbolic link, refuses the run at once. With --force the picture is
// written to a temporary file in the same directory, which is renamed over
// the target only when it is complete and on disk, so the old file stays
// whole until the new one replaces it. On any failure, and when the program
// is interrupted, the file being written is removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OUTPUTFILE {
  int fd = -1;
  std::string path;       // the name asked for
  std::string written;    // the file actually written: path, or the temporary
  bool failed = false;    // a write failed; nothing more is written
  int error = 0;          // its errno
  uint64_t offset = 0;    // bytes handed to outputwrite so far
  size_t used = 0;        // bytes waiting in buffer
  uint8_t buffer[1 << 16];
};

// Creates the file for `path`; false with a one-line `problem` when it may
// not or cannot be made.
bool openoutput(OUTPUTFILE& file, const std::string& path, bool force, std::string& problem);

// Appends bytes; after a failure does nothing.
void outputwrite(OUTPUTFILE& file, const void* bytes, size_t count);

// Reads back `count` bytes written earlier, from `at` on.
bool outputreadback(OUTPUTFILE& file, uint64_t at, void* into, size_t count);

// Writes what is buffered, puts the file on disk, closes it and, with
// --force, renames it over the target. On failure removes it and gives the
// reason in `problem`.
bool finishoutput(OUTPUTFILE& file, std::string& problem);

// Closes and removes the file: the picture could not be made.
void abandonoutput(OUTPUTFILE& file);

// Removes the file being written when SIGINT, SIGTERM or SIGHUP ends the
// program, and makes an exceeded file-size limit a failed write (EFBIG)
// rather than the end of the program.
void guardoutput(const OUTPUTFILE& file);
