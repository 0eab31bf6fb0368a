// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver's calls, INT 33h as a DOS mouse driver answers them, and
// the keyboard's shift flags, which the driver also notes with each press,
// release and turn of the wheel, so that a Ctrl held with a click is heard
// with it however soon it is let go. The front-end moves the driver's pointer and
// presses its buttons; reading the counts clears them, as the driver does.
// The pointer is reported within the screen of the mode in force, so a mode
// set under a pointer that stays where it is cannot put it off the screen.
#include "platform/machine.h"

namespace pc {

MouseStatus mouse_status() {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.mouse.seen = m.mouse.changes;
  return m.mouse_place();
}

namespace {

MouseClicks take(MouseClicks (&counts)[mouse_buttons], int button) {
  if (button < 0 || button >= mouse_buttons) return {};
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.mouse.seen = m.mouse.changes;
  const MouseClicks clicks = counts[button];
  counts[button].count = 0;
  return clicks;
}

}  // namespace

MouseClicks mouse_presses(int button) { return take(machine().mouse.presses, button); }
MouseClicks mouse_releases(int button) { return take(machine().mouse.releases, button); }

MouseWheel mouse_wheel() {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.mouse.seen = m.mouse.changes;
  const MouseWheel turned{m.mouse.wheel, m.mouse.wheel_keys};
  m.mouse.wheel = 0;
  return turned;
}

void mouse_pointershape(PointerShape shape) {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  m.mouse.shape = shape;
}

int bios_keyboardflags() {
  Machine& m = machine();
  std::lock_guard guard(m.lock);
  return m.keyboard_flags;
}

}  // namespace pc
