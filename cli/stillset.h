// SPDX-License-Identifier: GPL-3.0-or-later
// A set of stills named whole or not at all, even when the run is killed
// outright (SIGKILL, an out-of-memory kill, a power cut): a rollback journal
// in the set's hidden directory, as SQLite keeps one beside a database.
//
// The stills are made in the hidden directory (cli/hiddendirectory.h),
// each under its own name. The journal there says from the start which set
// they are: the pattern, the frames and whether --force replaces. Once all
// are made and on disk, the journal is written again with each still's
// inode, and put on disk, before the first name is given. Then each still
// is named in turn; with --force the file it replaces is first linked into
// the hidden directory as .old-N, so that it can be put back. Once every
// still is named, an empty file "whole" marks the set whole, and the hidden
// directory with the old files in it is removed.
//
// A run that finds the journal of a run that ended (cli/leftovers.h) tells
// from it, and from which names stand for which inodes, how far the naming
// went. It then finishes the set or takes it back, whichever keeps every
// old file: a set marked whole is whole already; without --force it names
// the rest (no name stood for a file before); with --force it takes back the
// stills named and puts back every file they replaced; and a set whose rest
// cannot be named is taken back too. A still is taken back only while its
// name stands for the inode the journal gives, and an old copy is removed
// only once its name stands for it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/result.h"

struct StillSet {
  std::string pattern;  // the stills' file name with its frame number, without the directory
  int first = 0;        // the first still's frame
  int count = 0;        // stills
  bool force = false;   // each replaces the file of its name
  std::vector<uint64_t> inodes;  // each still's, once all are made; empty before

  // The file name of still `index`.
  std::string name(size_t index) const;
};

// The journal of `set` as its text, and read back from that; nullopt for a
// text that is not such a journal, exactly as journal_text writes it.
std::string journal_text(const StillSet& set);
std::optional<StillSet> parse_journal(std::string_view text);

// Writes the journal of `set` into the hidden directory open at `hidden`
// and puts it on disk; 0, or the errno.
int write_journal(int hidden, const StillSet& set);

// What the hidden directory open at `hidden` holds of a journal: none, one
// that cannot be read, or that of `set`.
struct Journal {
  enum { none, unreadable, read } state;
  StillSet set;
};
Journal read_journal(int hidden);

// What `name` is among the entries that a run makes in the hidden
// directory of `set`: none of them, a file (its lock, journal, mark and
// stills), or the old copy of a replaced file (whatever that was).
enum class SetEntry { none, file, old_copy };
SetEntry set_entry(const StillSet& set, std::string_view name);

// The naming of `set`, whose stills and journal are in the hidden directory
// open at `hidden`, into the directory open at `directory`.
class SetNaming {
 public:
  SetNaming(int directory, int hidden, const StillSet& set);

  // Names still `index`; 0 or the errno.
  int name(size_t index);
  // Whether the name of still `index` stands for it.
  bool named(size_t index) const;
  // Takes back every still named, newest first, each put back as the file
  // it replaced or removed; the count of those that could not be.
  size_t take_back();
  // Marks the set whole; 0 or the errno.
  int mark_whole();
  // Whether the set is marked whole.
  bool marked_whole() const;

 private:
  bool take_back(size_t index);

  int directory_, hidden_;
  const StillSet& set_;
  uint64_t device_ = 0;  // of the hidden directory, and so of the stills
};

// What a run did with the set of a run that ended.
struct SetRecovery {
  bool done;         // finished or taken back whole; the hidden directory may go
  std::string told;  // the line that tells the user; "" for nothing to tell
};

// Finishes or takes back `set`, whose hidden directory `hidden_name` (named
// after `shown_as`) is open at `hidden` in `directory`, as the head of this
// file says; a set of which no name was given, or that is marked whole,
// is done with nothing to tell.
SetRecovery recover_set(int directory, int hidden, const std::string& hidden_name,
                        const std::string& shown_as, const StillSet& set);
