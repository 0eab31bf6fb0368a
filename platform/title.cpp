// SPDX-License-Identifier: GPL-3.0-or-later
// The host's window as the program tells it: kept on the machine, where the
// front-end reads it with the rest of the screen and shows it, the title
// after its own name and the progress figure after the title.
#include "platform/machine.h"

namespace pc {

void host_title(const char* text) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.title = text;
}

void host_progress(int percent) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.progress = percent < 0 ? -1 : percent > 100 ? 100 : percent;
}

}  // namespace pc
