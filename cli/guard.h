// SPDX-License-Identifier: GPL-3.0-or-later
// What a signal that ends the program does first: remove the hidden directory
// being written (cli/hidden.h) and the output's lock file, so that an
// interrupted run leaves nothing.
//
// Every signal whose default is to end the program, and that can be caught,
// is handled alike (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGXCPU, ...),
// except those that tell of a fault in the program itself; a signal ignored
// by whoever started the program (nohup, a background job) stays ignored.
// An exceeded file-size limit becomes a failed write (EFBIG) rather than the
// end of the program. After its removal the handler ends the program the way
// the signal would have.
//
// While the stills of a set are given their names, a signal is held rather
// than acted on: the naming then finishes or is undone whole, and the held
// signal ends the program after that.
#pragma once

#include <string>

// Takes the signals, once, before the first output is made.
void take_signals();

// Guards the hidden directory `name`, open at `fd`, in the directory open at
// `directory`; both stay open while it is guarded. One at a time, each new
// one in place of the last.
void guard_hidden(int directory, const std::string& name, int fd);
// Guards nothing any more.
void unguard_hidden();

// Guards the lock file `name` (cli/outputlock.h), locked at `fd`, in the
// directory open at `directory`, both open while it is guarded: a signal
// removes it after the hidden directory, unless another run holds it too.
// One at a time.
void guard_lock(int directory, const std::string& name, int fd);
void unguard_lock();

class SignalHold {
 public:
  SignalHold();
  // Ends the hold: a signal that came meanwhile now removes the guarded
  // entry and ends the program.
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

  // Whether a signal came since the hold began.
  bool interrupted() const;
};
