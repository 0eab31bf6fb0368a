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

// Hidden names tried before giving up, should others have taken them.
inline constexpr int hidden_tries = 100;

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
