// SPDX-License-Identifier: GPL-3.0-or-later
// A hidden directory of this run's beside an output (cli/hidden.h): the
// stills of a zoom are made in one, and a file where the file system has no
// anonymous files. While it is there, a signal that ends the program removes
// it (cli/guard.h).
//
// The run that makes it holds a lock on the file "lock" in it for its whole
// life (an open file description lock, cli/filelock.h): a hidden directory
// that no run holds so is a leftover of a run that ended (cli/leftovers.h).
// Whoever makes the lock file takes the directory; one that a later run
// finds without it, and empty, is removed, so that a run that loses the
// directory that way tries another name.
#pragma once

#include <string>

#include "cli/descriptor.h"
#include "cli/hidden.h"
#include "record/result.h"

class HiddenDirectory {
 public:
  // Makes one in `directory`, held for this run; the problem's line begins
  // with `failure` ("cannot create 'a.png'").
  static Result<HiddenDirectory> make(int directory, const std::string& failure);

  // Takes over the hidden directory `name`, open at `fd`, when no run holds
  // it, as its own run held it (but unguarded); 0, or EAGAIN when a run
  // holds it, ENOENT when it has no lock file, EPERM when that is not this
  // user's file, or the errno of what else keeps it from being taken.
  static int claim(const std::string& name, Descriptor fd, HiddenDirectory& taken);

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

  // Lets it go as it is, for a later run to deal with: no longer guarded nor
  // held.
  void keep();

 private:
  Descriptor fd_;
  Descriptor lock_;
  std::string name_;
};
