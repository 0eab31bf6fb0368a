// SPDX-License-Identifier: GPL-3.0-or-later
// The handler reads only what is in static storage here: the descriptors of
// the directory and of the hidden directory or lock file in it and a copy
// of its name, set while no signal can see them half made (the entry is
// unguarded while they change, and the flag's store orders them before
// it).
#include "cli/guard.h"

#include <limits.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "cli/filelock.h"
#include "cli/hidden.h"

namespace {

// An entry that the handler removes: `name`, open at `fd`, in the directory
// open at `directory`. Its flag is a lock-free atomic, so that the handler
// may read it on any thread.
struct Guarded {
  std::atomic<bool> on{false};
  int directory = -1;
  int fd = -1;
  char name[NAME_MAX + 1];
};

Guarded hidden;  // the hidden directory
Guarded lock;    // the output's lock file
std::atomic<bool> holding{false};
std::atomic<int> held_signal{0};

// The signals whose default ends the program, but for those of a fault in
// it (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS), which are
// left to the default and to the sanitizers; and the real-time ones.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1,
                                  SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

void end_program(int signal) {
  if (hidden.on) remove_hidden(hidden.directory, hidden.name, hidden.fd);
  if (lock.on) drop_lock_file(lock.directory, lock.name, lock.fd);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Blocked until the handler returns, then acted on as by default.
  raise(signal);
}

void on_signal(int signal) {
  if (holding) {
    held_signal = signal;
    return;
  }
  end_program(signal);
}

void take_signal(int signal) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void take_all() {
  signal(SIGXFSZ, SIG_IGN);
  for (int signal : ending_signals) take_signal(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take_signal(signal);
}

std::once_flag taken;

void guard(Guarded& entry, int directory, const std::string& name, int fd) {
  take_signals();
  entry.on = false;
  if (name.size() > NAME_MAX) return;
  entry.directory = directory;
  entry.fd = fd;
  std::memcpy(entry.name, name.c_str(), name.size() + 1);
  entry.on = true;
}

}  // namespace

void take_signals() { std::call_once(taken, take_all); }

void guard_hidden(int directory, const std::string& name, int fd) {
  guard(hidden, directory, name, fd);
}

void unguard_hidden() { hidden.on = false; }

void guard_lock(int directory, const std::string& name, int fd) {
  guard(lock, directory, name, fd);
}

void unguard_lock() { lock.on = false; }

SignalHold::SignalHold() {
  take_signals();
  held_signal = 0;
  holding = true;
}

SignalHold::~SignalHold() {
  holding = false;
  if (held_signal != 0) end_program(held_signal);
}

bool SignalHold::interrupted() const { return held_signal != 0; }
