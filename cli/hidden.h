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

// Hidden names tried before giving up, should others have taken them.
inline constexpr int hidden_tries = 100;

// A name for a new hidden directory of this process, one not given before.
std::string next_hidden_name();

// Whether `name` is the name of a hidden directory, as next_hidden_name
// makes them.
bool is_hidden_name(std::string_view name);

// Removes the hidden directory `name` in `directory`, open at `fd`: every
// entry in it, then the directory itself. Only calls that are safe in a
// signal handler. 0, or the errno of what could not be removed.
int remove_hidden(int directory, const char* name, int fd);
