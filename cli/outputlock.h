// SPDX-License-Identifier: GPL-3.0-or-later
// One run at a time per output: a lock on an output's name, or on the
// frames of a set of stills, held from the moment the output is made until
// it is named or removed. A second run on the same output is refused at
// once, with one line; it does not wait.
//
// The lock is an open file description lock (fcntl F_OFD_SETLK) on a hidden
// lock file beside the output, ".vortalis-render-lock-" and a digest of the
// output's name, or for stills of the text around their pattern's frame
// number. Such a lock belongs to the open file, not to a process number: it
// holds across PID namespaces, and Linux's NFS client passes it on to the
// server, so it holds across hosts too. A file's lock covers the whole lock
// file; a set's covers one byte a frame, so that runs writing different
// frames of one pattern (the parts of a film) go side by side, and runs
// whose frames overlap exclude each other.
//
// The lock file is removed by the last run that holds it, once it can lock
// the whole file; a run that then finds the name standing for another file
// than the one it locked tries again, so that a removal never lets two runs
// in. One that a killed run leaves is removed by the next run that looks
// (cli/leftovers.h). It is left writable by all who may write the
// directory, so that the runs of every user who writes there exclude each
// other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/descriptor.h"
#include "record/result.h"

// The key of the lock of the single file `name` in its directory.
std::string file_lock_key(const std::string& name);
// The key of the lock of the stills of `pattern` (a file name, no directory).
std::string stills_lock_key(const std::string& pattern);

// Whether `name` is that of a lock file.
bool is_lock_file_name(std::string_view name);

class OutputLock {
 public:
  // Locks `count` frames from `first` on (a set's) or, with count 0, the
  // whole file (a single file's) of the lock `key` in `directory`; the
  // problem names `shown` (the output as the messages show it) when another
  // run holds it (unless `wait`, which waits for it) or it cannot be locked.
  static Result<OutputLock> take(int directory, const std::string& key, int64_t first,
                                 int64_t count, const std::string& shown, bool wait = false);

  OutputLock() = default;
  OutputLock(OutputLock&&) = default;
  OutputLock& operator=(OutputLock&&) = default;
  // Releases it, removing the lock file when no other run holds any of it.
  ~OutputLock() { release(); }

  void release();

 private:
  Descriptor directory_;
  Descriptor fd_;
  std::string name_;
};

// Waits until no run holds the lock of the single file `path`: until one
// that writes it now has named it or given up. Whether it waited.
bool await_output(const std::string& path);

// Removes the lock file `name` from `directory` when no run holds it and it
// is this user's and holds nothing. Whether it is gone.
bool remove_stale_lock(int directory, const char* name);
