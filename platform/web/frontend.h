// The web front-end: the machine in a page, with keyboard, speaker and
// blinking text, as the browser build runs it.
#pragma once

#include <functional>

namespace pc::web {

// Shows the machine in the page's canvas `#screen` (laid out in its
// container `#screen-area`), runs `program` on a machine with the standard
// adapter, and returns its exit status once it ends. The page goes on
// showing the machine's last screen after that.
int run(const std::function<int()>& program);

}  // namespace pc::web
