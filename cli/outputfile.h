// The output file: made so that an existing file is never replaced unless
// asked, and so that a failure leaves nothing behind.
//
// The picture is written to a hidden temporary file in the target's
// directory and given its name only when it is complete and on disk, so the
// name never stands for a half-written file, even after a kill -9. Without
// --force an existing name, even a dangling symbolic link, refuses the run
// at once, before anything is rendered; a file that takes the name while the
// picture is made is left as it is (the name is given by a rename that does
// not replace, or a hard link). With --force the finished file is renamed
// over the target, so the old file stays whole until the new one replaces
// it. On any failure, and when the program is interrupted, the file being
// written is removed.
//
// The stills of a zoom are made the same way as a set: each in a hidden
// directory beside their names, all named together once the last is
// whole, and the directory removed on failure or interruption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OutputFile {
  int fd = -1;
  std::string path;       // the name asked for
  std::string written;    // the file actually written, under a temporary name
  bool replace = false;   // --force: the name may stand for an existing file
  bool deferred = false;  // one of a set of stills: named with the others, not by finish_output
  bool failed = false;    // a write failed; nothing more is written
  int error = 0;          // its errno
  uint64_t offset = 0;    // bytes handed to output_write so far
  size_t used = 0;        // bytes waiting in buffer
  uint8_t buffer[1 << 16];
};

// Creates the file for `path`; false with a one-line `problem` when it may
// not or cannot be made.
bool open_output(OutputFile& file, const std::string& path, bool force, std::string& problem);

// Appends bytes; after a failure does nothing.
void output_write(OutputFile& file, const void* bytes, size_t count);

// Reads back `count` bytes written earlier, from `at` on.
bool output_read_back(OutputFile& file, uint64_t at, void* into, size_t count);

// Writes what is buffered, puts the file on disk, closes it and gives it its
// name: over the target with --force, otherwise only while the name is still
// free. On failure removes it and gives the reason in `problem`.
bool finish_output(OutputFile& file, std::string& problem);

// Closes and removes the file: the picture could not be made.
void abandon_output(OutputFile& file);

// Removes the file being written when SIGINT, SIGTERM or SIGHUP ends the
// program, and makes an exceeded file-size limit a failed write (EFBIG)
// rather than the end of the program.
void guard_output(const OutputFile& file);

// ---- A set of stills -------------------------------------------------------------

struct OutputStills {
  std::string directory;           // where the names go: "" or ending in '/'
  std::vector<std::string> names;  // one file name a still, in order
  std::string hidden;              // the hidden directory the stills are made in
  bool replace = false;            // --force
};

// Checks every name as open_output does and makes the hidden directory;
// false with a one-line `problem` when the stills may not or cannot be made.
bool open_stills(OutputStills& stills, const std::string& directory, std::vector<std::string> names,
                 bool force, std::string& problem);

// Creates still `index` inside the hidden directory; finish_output then puts
// it on disk there without naming it (`path` is its name, for messages).
bool open_still(const OutputStills& stills, size_t index, OutputFile& file, std::string& problem);

// Gives every still its name (each as finish_output names a file) and removes
// the hidden directory. When a name may not be given, `problem` says why and
// the hidden directory is removed; without --force the stills named so far
// are taken back too, so that nothing is left.
bool finish_stills(OutputStills& stills, std::string& problem);

// Removes the hidden directory and every still in it.
void abandon_stills(OutputStills& stills);

// As guard_output, for the hidden directory and what it holds.
void guard_stills(const OutputStills& stills);
