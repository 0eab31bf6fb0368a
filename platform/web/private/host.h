// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the page, in two builds: on the page's own thread,
// its waits handing the thread back to the browser through Asyncify
// (host_asyncify.cpp), or on a thread of its own, its waits blocking as the
// desktop's do (host_threads.cpp). The page's events and frames, on the
// page's thread, tell the host what they changed (frontend.cpp).
#pragma once

#include <functional>
#include <memory>

#include "platform/machine.h"

namespace pc::web {

class PageHost : public Host {
 public:
  // The page's thread: the machine has a key or the mouse's news.
  virtual void woken() = 0;
  // The page's thread: a frame of the display has gone by.
  virtual void frame_shown() = 0;
};

std::unique_ptr<PageHost> make_host(Machine& machine);

// Runs `program` on `machine`, driven by `host`; once it ends the speaker
// goes quiet and the page says that it has ended (program_ended). Returns
// then, or at once where the program has a thread of its own.
void start_program(Machine& machine, PageHost& host, std::function<int()> program);

// The speaker quiet and the page's note that the program has ended; from
// any thread.
void program_ended();

}  // namespace pc::web
