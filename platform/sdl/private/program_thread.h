// SPDX-License-Identifier: GPL-3.0-or-later
// The program's thread beside the window's main thread. Its end is an SDL
// event, which wakes the main thread where it waits for events.
#pragma once

#include <SDL.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/machine.h"

namespace pc::sdl {

// `program` run on `machine` and `host` (pc::run) on a thread of its own,
// which the object joins when it goes.
class ProgramThread {
 public:
  ProgramThread(Machine& machine, Host& host, const std::function<int()>& program)
      : ended_event_(SDL_RegisterEvents(1)), thread_([this, &machine, &host, &program] {
          status_ = pc::run(machine, host, program);
          finished_.store(true);
          SDL_Event ended{};
          ended.type = ended_event_;
          SDL_PushEvent(&ended);
        }) {}
  ~ProgramThread() {
    if (thread_.joinable()) thread_.join();
  }
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  bool finished() const { return finished_.load(); }
  // Waits for the end; the program's exit status.
  int join() {
    thread_.join();
    return status_;
  }

 private:
  const Uint32 ended_event_;
  std::atomic<bool> finished_{false};
  int status_ = 0;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace pc::sdl
