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
#include <memory>
#include <string>
#include <vector>

#include "cli/result.h"

class OutputStills;

class OutputFile {
 public:
  // Creates the file for `path`; the problem when it may not or cannot be
  // made. From then on SIGINT, SIGTERM and SIGHUP remove it, and an
  // exceeded file-size limit is a failed write (EFBIG) rather than the end
  // of the program.
  static Result<std::unique_ptr<OutputFile>> create(const std::string& path, bool force);

  // Removes the file unless it was finished.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes; after a failure does nothing.
  void write(const void* bytes, size_t count);
  // Reads back `count` bytes written earlier, from `at` on; false when the
  // file cannot be read (a failure of the file).
  bool read_back(uint64_t at, void* into, size_t count);

  uint64_t offset() const { return offset_; }  // bytes handed to write so far
  bool failed() const { return failed_; }
  // "cannot write NAME: reason", once failed.
  Problem write_problem() const;

  // Writes what is buffered, puts the file on disk, closes it and gives it
  // its name: over the target with --force, otherwise only while the name
  // is still free. On failure the file is removed.
  Result<> finish();

  const std::string& path() const { return path_; }
  // The file being written, under its temporary name.
  const std::string& written() const { return written_; }

 private:
  friend class OutputStills;
  OutputFile() = default;

  void flush();
  void fail(int error);
  void remove_written();

  int fd_ = -1;
  std::string path_;       // the name asked for
  std::string written_;    // the file actually written, under a temporary name
  bool replace_ = false;   // --force: the name may stand for an existing file
  bool deferred_ = false;  // one of a set of stills: named with the others
  bool failed_ = false;    // a write failed; nothing more is written
  int error_ = 0;          // its errno
  uint64_t offset_ = 0;
  size_t used_ = 0;  // bytes waiting in buffer_
  uint8_t buffer_[1 << 16];
};

// ---- A set of stills -------------------------------------------------------------

class OutputStills {
 public:
  // Checks every name in `directory` ("" or ending in '/') as a file's is
  // checked and makes the hidden directory, guarded as a file is; the
  // problem when the stills may not or cannot be made.
  static Result<std::unique_ptr<OutputStills>> create(const std::string& directory,
                                                      std::vector<std::string> names, bool force);

  // Removes the hidden directory and every still in it.
  ~OutputStills();
  OutputStills(const OutputStills&) = delete;
  OutputStills& operator=(const OutputStills&) = delete;

  // Still `index`, made inside the hidden directory; its finish puts it on
  // disk there without naming it.
  Result<std::unique_ptr<OutputFile>> still(size_t index) const;

  // Gives every still its name (each as a file's finish names it) and
  // removes the hidden directory. When a name may not be given, the problem
  // says why; without --force the stills named so far are taken back too,
  // so that nothing is left.
  Result<> finish();

 private:
  OutputStills() = default;
  void remove_hidden();

  std::string directory_;           // where the names go: "" or ending in '/'
  std::vector<std::string> names_;  // one file name a still, in order
  std::string hidden_;              // the hidden directory the stills are made in
  bool replace_ = false;            // --force
};
