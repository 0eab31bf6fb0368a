// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for another thread of this process to be asleep, as in a wait on
// a condition variable or for a mutex: a test that must know that a thread
// has reached its wait before it acts waits for that instead of sleeping
// for a while and hoping. Linux shows a thread's state in the process
// table: S while it sleeps in the kernel.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

// Where a thread tells its id in the process table once it runs.
class ThreadId {
 public:
  // The calling thread tells its own.
  void tell() { id_ = gettid(); }

  // Waits until the thread has told its id and is asleep, or has ended.
  void await_asleep() const {
    pid_t id;
    while ((id = id_.load()) == 0) std::this_thread::yield();
    const std::string path = "/proc/self/task/" + std::to_string(id) + "/stat";
    for (;;) {
      std::ifstream stat(path);
      std::string line;
      if (!std::getline(stat, line)) return;  // the thread has ended
      // The state follows the thread's name, which is in parentheses and
      // may hold any character.
      const size_t name_end = line.rfind(')');
      if (name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S')
        return;
      std::this_thread::yield();
    }
  }

 private:
  std::atomic<pid_t> id_{0};
};
