// SPDX-License-Identifier: GPL-3.0-or-later
// What runs that were killed outright (SIGKILL, an out-of-memory kill, a
// power cut) left beside their outputs, dealt with by the next run that
// writes into that directory before it makes its own output:
//  - a hidden directory (cli/hidden.h) that no run holds is removed; one
//    with the journal of a set of stills that was being named is first
//    finished or taken back (cli/stillset.h), under that set's lock;
//  - a lock file that no run holds (cli/outputlock.h) is removed without a
//    word.
// Only this user's entries are touched, and of those only what holds
// exactly what a run makes, each entry a file: never a link, nor anything
// on another file system. Anything else of this user's under such a name
// is left as it is, with a line that says why. Other users' entries are
// left without a word, since whether their runs still hold them cannot be
// told.
#pragma once

#include <string>
#include <vector>

// Deals with the leftovers in the directory open at `directory`; the lines
// that tell the user what was done, its names written after `shown_as`
// (the directory as the output's name gives it: "" or ending in '/').
std::vector<std::string> tidy_leftovers(int directory, const std::string& shown_as);
