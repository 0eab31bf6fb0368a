// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden directories that vortalis-render makes beside its outputs
// while it writes them (cli/hiddendirectory.h): one for the stills of a
// zoom, one for a file where the file system has no anonymous files, and
// for an instant one through which --force renames a finished file over the
// old one.
//
// Each is named ".vortalis-render-PID-N", the process's id and a count. The
// id only makes the names of one host's runs differ; whether a run still
// holds the directory is told by the lock it holds on it, never by the id,
// which is not unique across PID namespaces or hosts.
#pragma once

#include <string>
#include <string_view>

// The entries that are the same in every hidden directory that holds them:
// the lock (cli/hiddendirectory.h), the one file of a single output, where
// the file system has no anonymous files or for an instant with --force,
// and a set of stills' journal, the journal being written and the mark that
// the set is whole (cli/stillset.h).
inline constexpr char hidden_lock_name[] = "lock";
inline constexpr char hidden_file_name[] = "file";
inline constexpr char journal_name[] = "journal";
inline constexpr char new_journal_name[] = "journal.new";
inline constexpr char whole_mark_name[] = "whole";

// Hidden names tried before giving up, should others have taken them.
inline constexpr int hidden_tries = 100;

// A name for a new hidden directory of this process, one not given before.
std::string next_hidden_name();

// Whether `name` is the name of a hidden directory, as next_hidden_name
// makes them.
bool is_hidden_name(std::string_view name);

// Removes the hidden directory `name` in `directory`, open at `fd`: every
// entry in it, then the directory itself. The fixed entries above go last,
// the journal before the mark and the lock last of all, so that a run
// killed while it removes one leaves what the next run can still tell (a
// set marked whole has no journal that would take it back). Only calls
// that are safe in a signal handler. 0, or the errno of what could not be
// removed.
int remove_hidden(int directory, const char* name, int fd);
