// SPDX-License-Identifier: GPL-3.0-or-later
// The naming's seam (cli/naming.h) as the tests' build of vortalis-render,
// vortalis-render-seamed, defines it: the run kills itself with SIGKILL at
// the moment that VORTALIS_RENDER_KILL_AT names, as "named:250" (a moment
// and a still's index) or "marked-whole", so that a test can stand the next
// run on what a kill -9 at that very moment leaves. Without the variable it
// does nothing, as vortalis-render's own does.
#include <signal.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "cli/naming.h"

namespace {

struct Named {
  NamingMoment moment;
  const char* name;
};

// clang-format off
constexpr Named moments[] = {
  {NamingMoment::journal_written, "journal-written"},
  {NamingMoment::backed_up,       "backed-up"},
  {NamingMoment::named,           "named"},
  {NamingMoment::all_named,       "all-named"},
  {NamingMoment::marked_whole,    "marked-whole"},
  {NamingMoment::taken_back,      "taken-back"},
  {NamingMoment::file_linked,     "file-linked"},
};
// clang-format on

}  // namespace

void naming_moment(NamingMoment moment, size_t index) {
  static const char* const asked = std::getenv("VORTALIS_RENDER_KILL_AT");
  if (asked == nullptr) return;
  for (const Named& named : moments) {
    if (named.moment != moment) continue;
    const std::string at = named.name;
    if (asked == at || asked == at + ":" + std::to_string(index)) raise(SIGKILL);
  }
}
