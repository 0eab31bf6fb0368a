// SPDX-License-Identifier: GPL-3.0-or-later
// Open file description locks (fcntl F_OFD_SETLK) on a run's hidden files:
// held by the open file, whatever process or namespace holds it, released
// when the last descriptor of it closes. Every call here is safe in a
// signal handler.
#pragma once

#include <cstdint>

// Locks the file open at `fd` (for writing) as a run's, `count` bytes from
// `first` on, or the whole file; 0, or the errno (EAGAIN when another open
// file holds any of them). With `wait`, waits for them rather (not in a
// signal handler, then).
int lock_open_file(int fd, int64_t first = 0, int64_t count = 0, bool wait = false);

// Whether `name` in `directory` still stands for the file open at `fd`:
// whoever removes a lock file holds its lock, so one that is still named
// after it is locked is the one that counts.
bool names_open_file(int directory, const char* name, int fd);

// Removes the lock file `name` in `directory`, locked at `fd`, when no other
// open file holds any of it and it is this user's; `fd` stays open.
void drop_lock_file(int directory, const char* name, int fd);
