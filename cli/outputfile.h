// SPDX-License-Identifier: GPL-3.0-or-later
// The output file: made so that an existing file is never replaced unless
// asked, so that a failure or an interruption leaves nothing behind, and so
// that the name, once given, stands for the whole file.
//
// The directory is opened first, and everything after goes through its
// descriptor and the file's own: nothing is reopened by name, so a link that
// someone plants meanwhile is never followed. The file is written as an
// anonymous file in the target's directory (O_TMPFILE), which has no name
// to leave behind; where the file system has none, in a private hidden
// directory beside the target (cli/hiddendirectory.h). It is given its name
// only when it is complete and on disk, and the directory is put on disk
// after it.
// Without --force an existing name, even a dangling symbolic link, refuses
// the run at once, before anything is rendered, and a file that takes the
// name while the picture is made is left as it is (the name is given by a
// link or a rename that does not replace). With --force the finished file
// replaces the old one in one rename, so the old file stays whole until
// then. Where this user owns the old file, the new one keeps its mode, and
// its group where the user may give it that group; otherwise, as a new file
// does, it gets the mode that the umask (or the directory's default ACL)
// gives new files, so that a file planted by someone else passes on nothing.
//
// The stills of a zoom are a set: each is made in a hidden directory beside
// their names, and all are named together once the last is whole, whole or
// not at all (cli/stillset.h): if a name cannot be given, or a signal comes
// while they are named, the stills named so far are taken back and any file
// they replaced is put back; after a kill the next run finishes them or
// takes them back.
//
// While a run makes its output, it holds the output's lock
// (cli/outputlock.h): a second run on the same output is refused. Before it
// makes its own, it deals with what killed runs left in the directory
// (cli/leftovers.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/descriptor.h"
#include "cli/hiddendirectory.h"
#include "cli/outputlock.h"
#include "cli/stillset.h"
#include "record/result.h"

class OutputStills;

// How a file is kept while it is written: anonymous where the file system
// can (a private directory where it cannot), or always in a private
// directory (for the tests of file systems that cannot).
enum class Temporary { anonymous, private_directory };

class OutputFile {
 public:
  // Creates the file for `path`; the problem when it may not or cannot be
  // made. What killed runs left in its directory is dealt with first (see
  // notes()).
  static Result<std::unique_ptr<OutputFile>> create(const std::string& path, bool force,
                                                    Temporary temporary = Temporary::anonymous);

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

  // The file itself, for a writer that writes and seeks on its own (the
  // films'), instead of write.
  int descriptor() const { return fd_.get(); }

  // Writes what is buffered, puts the file on disk and gives it its name:
  // over the target with --force, otherwise only while the name is still
  // free. On failure the file is removed, and the problem says so if
  // anything could not be.
  Result<> finish();

  // Removes the file: the picture could not be made. "" when nothing is
  // left; otherwise what is, as the end of the failure's line.
  std::string abandon();

  // The lines that tell what was done with what killed runs left.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  friend class OutputStills;
  OutputFile() = default;

  void flush();
  void fail(int error);
  void keep_replaced_mode();
  Result<> give_name();

  Descriptor directory_;  // the target's directory
  Descriptor fd_;
  HiddenDirectory hidden_;  // the private directory, when there is one
  OutputLock lock_;
  std::string path_;      // the name asked for
  std::string shown_as_;  // its directory as the name gives it: "" or ending in '/'
  std::string base_;      // the file's name in its directory
  std::vector<std::string> notes_;
  bool anonymous_ = false;  // O_TMPFILE
  bool replace_ = false;    // --force: the name may stand for an existing file
  bool still_ = false;      // one of a set of stills: named with the others
  bool finished_ = false;
  bool failed_ = false;  // a write failed; nothing more is written
  int error_ = 0;        // its errno
  uint64_t offset_ = 0;
  size_t used_ = 0;  // bytes waiting in buffer_
  uint8_t buffer_[1 << 16];
};

// ---- A set of stills -------------------------------------------------------------

class OutputStills {
 public:
  // Checks the names of the `count` stills of `pattern` (a name with a
  // frame number, cli/stillnames.h) from frame `first` on as a file's are
  // checked, and makes their hidden directory; the problem when they may not
  // or cannot be made.
  static Result<std::unique_ptr<OutputStills>> create(const std::string& pattern, int first,
                                                      int count, bool force);

  // Removes the hidden directory and every still in it, unless named.
  ~OutputStills();
  OutputStills(const OutputStills&) = delete;
  OutputStills& operator=(const OutputStills&) = delete;

  // The still of frame `frame`, made inside the hidden directory; its finish
  // puts it on disk there without naming it.
  Result<std::unique_ptr<OutputFile>> still(int frame) const;

  // Gives every still its name, each as a file's finish names it, or none.
  Result<> finish();

  // As OutputFile::abandon, for the hidden directory.
  std::string abandon();

  const std::vector<std::string>& notes() const { return notes_; }

 private:
  OutputStills() = default;

  Descriptor directory_;
  HiddenDirectory hidden_;  // where the stills are made
  OutputLock lock_;
  std::string shown_as_;  // the directory as the names give it
  StillSet set_;
  std::vector<std::string> notes_;
};
