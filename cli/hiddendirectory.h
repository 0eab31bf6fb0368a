// SPDX-License-Identifier: GPL-3.0-or-later
// A hidden directory of this run's beside an output (cli/hidden.h): the
// stills of a zoom are made in one, and a file where the file system has no
// anonymous files. While it is there, a signal that ends the program removes
// it (cli/guard.h).
#pragma once

#include <string>

#include "cli/descriptor.h"
#include "cli/result.h"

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
