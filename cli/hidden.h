// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden entries that vortalis-render makes beside its outputs while it
// writes them: a directory of stills, a private directory for a file where
// the file system has no anonymous files, and for an instant the link that
// --force renames over the old file.
//
// Each is named ".vortalis-render-PID-N", the process's id and a count, so
// that a later run can tell the leftovers of a run that was killed outright
// (SIGKILL, a power loss) from those of a run still going: a pid that no
// longer runs left them, and they are removed.
#pragma once

#include <string>

#include "cli/descriptor.h"
#include "cli/result.h"

// A name for a new hidden entry of this process, one not given before.
std::string next_hidden_name();

// Removes `name` in the directory `directory`: a file, or a directory and
// the files in it. Only calls that are safe in a signal handler. 0, or the
// errno of what could not be removed.
int remove_hidden(int directory, const char* name);

// Removes from `directory` the hidden entries, owned by this user, of runs
// that no longer run; "" when there were none, otherwise the one line that
// tells the user, its names written after `shown_as` (the directory as the
// output's name gives it: "" or ending in '/').
std::string remove_leftovers(int directory, const std::string& shown_as);

// A hidden directory of this run's beside an output, guarded (cli/guard.h)
// while it is there.
class HiddenDirectory {
 public:
  // Makes one in `directory`; the problem is that of creating `path`.
  static Result<HiddenDirectory> make(int directory, const std::string& path);

  HiddenDirectory() = default;
  HiddenDirectory(HiddenDirectory&&) = default;
  HiddenDirectory& operator=(HiddenDirectory&&) = default;

  bool made() const { return !name_.empty(); }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }

  // Removes it and what it holds from `directory`, which it is in; "", or
  // the end of a failure's line that tells what is left, named after
  // `shown_as`.
  std::string remove(int directory, const std::string& shown_as);

 private:
  Descriptor fd_;
  std::string name_;
};
