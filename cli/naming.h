// SPDX-License-Identifier: GPL-3.0-or-later
// Giving a finished file its name, and the seam in it that the tests of
// interrupted naming use.
#pragma once

#include <cstddef>

// Gives the finished file `from` in `from_directory` the name `to` in
// `to_directory`; 0 or the errno. With `replace` an existing `to` is
// replaced in one rename. Without it an existing `to` is never touched:
// renameat2 refuses it, and where the file system has no such rename a
// link does.
int give_name(int from_directory, const char* from, int to_directory, const char* to, bool replace);

// Puts the entries of a directory on disk; 0 or the errno. A directory
// opened O_PATH cannot be, and is left to the file system.
int sync_directory(int directory);

// The moments of the naming of outputs, for the seam below.
enum class NamingMoment {
  journal_written,  // a set's journal is on disk, and no still named
  backed_up,        // the old file of still `index` is linked into the hidden directory
  named,            // still `index` has its name
  all_named,        // every still has its name, and the set is not yet marked whole
  marked_whole,     // the set is marked whole, and its hidden directory still there
  taken_back,       // still `index` is taken back
  file_linked,      // a file for --force is linked into its hidden directory, not renamed
};

// Called at each moment with the still's index in its set (0 where there
// is none). It does nothing in vortalis-render; the build of the tests
// links a program that defines its own, which ends the run at the moment
// it is asked for, so that each can be tested as a kill -9 there.
void naming_moment(NamingMoment moment, size_t index);
