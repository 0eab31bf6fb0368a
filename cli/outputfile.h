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
// then; the new file keeps the old one's mode, and its group where the user
// may give it that group. A new file gets the mode that the umask (or the
// directory's default ACL) gives new files.
//
// The stills of a zoom are a set: each is made in a hidden directory beside
// their names, and all are named together once the last is whole. If a name
// cannot be given, or a signal comes while they are named, the stills named
// so far are taken back and any file they replaced is put back, so the set
// is named whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/descriptor.h"
#include "cli/hiddendirectory.h"
#include "cli/result.h"

class OutputStills;

// How a file is kept while it is written: anonymous where the file system
// can (a private directory where it cannot), or always in a private
// directory (for the tests of file systems that cannot).
enum class Temporary { anonymous, private_directory };

class OutputFile {
 public:
  // Creates the file for `path`; the problem when it may not or cannot be
  // made. Hidden entries that killed runs left in its directory are removed
  // first (see note()).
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

  // The line that tells which leftovers of killed runs were removed; "" for
  // none.
  const std::string& note() const { return note_; }

 private:
  friend class OutputStills;
  OutputFile() = default;

  void flush();
  void fail(int error);
  void keep_replaced_mode();
  int give_name();

  Descriptor directory_;  // the target's directory
  Descriptor fd_;
  HiddenDirectory hidden_;  // the private directory, when there is one
  std::string path_;        // the name asked for
  std::string shown_as_;    // its directory as the name gives it: "" or ending in '/'
  std::string base_;        // the file's name in its directory
  std::string note_;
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
  // Checks every name in `directory` ("" or ending in '/') as a file's is
  // checked and makes the hidden directory; the problem when the stills may
  // not or cannot be made.
  static Result<std::unique_ptr<OutputStills>> create(const std::string& directory,
                                                      std::vector<std::string> names, bool force);

  // Removes the hidden directory and every still in it, unless named.
  ~OutputStills();
  OutputStills(const OutputStills&) = delete;
  OutputStills& operator=(const OutputStills&) = delete;

  // Still `index`, made inside the hidden directory; its finish puts it on
  // disk there without naming it.
  Result<std::unique_ptr<OutputFile>> still(size_t index) const;

  // Gives every still its name, each as a file's finish names it, or none.
  Result<> finish();

  // As OutputFile::abandon, for the hidden directory.
  std::string abandon();

  const std::string& note() const { return note_; }

 private:
  OutputStills() = default;
  int name_still(size_t index, bool& backed_up);
  size_t take_back(size_t named, const std::vector<bool>& backed_up);

  Descriptor directory_;
  HiddenDirectory hidden_;          // where the stills are made
  std::string shown_as_;            // the directory as the names give it
  std::vector<std::string> names_;  // one file name a still, in order
  std::string note_;
  bool replace_ = false;  // --force
};
