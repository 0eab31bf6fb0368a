// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/clicks.h"

#include "platform/pc.h"

void forget_clicks() { pc::mouse_presses(pc::mouse_left); }

// The driver tells where the last press was: a click that began over the
// picture and another beside it since the last look count as beside it.
bool picture_clicked() {
  const pc::MouseClicks presses = pc::mouse_presses(pc::mouse_left);
  return presses.count > 0 && presses.over;
}
