// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/private/window_loop.h"

#include <thread>

#include "platform/sdl/keys.h"

namespace pc::sdl {
namespace {

// Carries input from SDL to the machine and frames from the machine to the window. Handlers draw
// no frame: they change the machine first and then tell the host, which wakes a waiting program to
// look at it, or they set redraw_ so that the next frame is drawn whole. The last captured frame
// also decides the pointer's shape, so a new capture is followed by a pointer update. Once closed_
// is set, key presses, text and mouse buttons no longer reach the machine.
constexpr Uint32 idle_wait_ms = 50;

// SDL's buttons 1 to 5 as the mouse driver's.
constexpr int driver_buttons[] = {mouse_left, mouse_middle, mouse_right, mouse_back, mouse_forward};

// A turn of the wheel, in SDL's notches (a touchpad gives parts of one):
// whole notches for the driver, the parts kept for the next turn.
int whole_notches(const SDL_MouseWheelEvent& wheel, float& parts) {
  const float sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  parts += sign * wheel.preciseY;
  // The cast cuts toward zero, so both directions behave alike: three turns of 0.4 add up to 1.2,
  // which gives one notch and keeps 0.2, and -1.2 gives -1 and keeps -0.2.
  const int notches = int(parts);
  parts -= float(notches);
  return notches;
}

}  // namespace

void WindowLoop::take_events() {
  SDL_Event event;
  bool have_event = closed_ ? SDL_WaitEventTimeout(&event, idle_wait_ms) : SDL_PollEvent(&event);
  for (; have_event; have_event = SDL_PollEvent(&event)) handle(event);
}

void WindowLoop::show_frame() {
  const auto frame_start = Clock::now();
  display_.keep_real_size(frame_start);
  // The title, the pointer, the window's size and the blink below are all worked out from frame_,
  // so the capture comes before them.
  const output::FrameChanges changes = output::capture(machine_, frame_);
  display_.show_title(output::window_title(name_, frame_));
  update_pointer();
  display_.suit(frame_.shape());
  const auto elapsed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(frame_start - started_).count();
  const output::BlinkPhase blink = output::visible_blink(frame_, output::blink_phase(elapsed_ms));
  if (redraw_ || changes.any() || blink != shown_blink_) {
    // A blink change is not among the captured changes, so it asks for the whole screen, as
    // redraw_ does.
    display_.present(frame_, blink, changes, redraw_ || blink != shown_blink_);
    shown_blink_ = blink;
    redraw_ = false;
  }
  // The shown size starts at -1 x -1, so the first frame counts as a new screen too. This comes
  // after the presentation, as the pointer is mapped through the picture now in the window.
  if (frame_.width != shown_width_ || frame_.height != shown_height_) {
    shown_width_ = frame_.width;
    shown_height_ = frame_.height;
    new_screen_under_pointer();
  }
  host_.frame_shown();
  // Where presentation does not wait for the refresh (some drivers and
  // virtual displays, or nothing presented), wait here instead.
  const auto spent = Clock::now() - frame_start;
  // Less than half the interval spent is taken to mean that nothing waited for the refresh. At 60
  // Hz the interval is 16666 µs: after 3000 µs this sleeps 13666 more, after 9000 µs not at all.
  if (spent < refresh_interval_ / 2) std::this_thread::sleep_for(refresh_interval_ - spent);
}

void WindowLoop::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      close();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(event.key);
      break;
    case SDL_TEXTINPUT:
      if (uint8_t code = translate_text(event.text.text); code != 0 && !closed_)
        host_.press(KeyPress::character(code));
      break;
    case SDL_MOUSEMOTION:
      point_at(event.motion.x, event.motion.y);
      host_.mouse_changed();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouse_button(event.button);
      break;
    case SDL_MOUSEWHEEL:
      if (const int notches = whole_notches(event.wheel, wheel_parts_); notches != 0) {
        keys_to_machine(SDL_GetModState());
        machine_.mouse_wheel_turned(notches);
        host_.mouse_changed();
      }
      break;
    case SDL_WINDOWEVENT:
      window_event(event.window);
      break;
    case SDL_RENDER_DEVICE_RESET:
      // Here the textures themselves are lost; a targets reset below loses only what was drawn
      // into them, so a redraw is enough there.
      display_.forget_textures();
      redraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      redraw_ = true;
      break;
    default:
      break;
  }
}

void WindowLoop::close() {
  if (closed_) return;
  closed_ = true;
  display_.hide();
  host_.close();
}

void WindowLoop::key(const SDL_KeyboardEvent& event) {
  // Sent for releases as well, before the return below, or the machine would go on seeing a
  // released shift key as held.
  keys_to_machine(SDL_Keymod(event.keysym.mod));
  if (event.type != SDL_KEYDOWN) return;
  const KeyPress keys = translate_key(event.keysym.sym, event.keysym.mod);
  // Holding the key down toggles only once, while repeats of ordinary keys are passed on as
  // further presses.
  if (keys.action == KeyPress::Action::toggle_fullscreen && !event.repeat)
    display_.toggle_fullscreen(Clock::now());
  else if (keys.action == KeyPress::Action::press && !closed_)
    host_.press(keys);
}

void WindowLoop::mouse_button(const SDL_MouseButtonEvent& event) {
  if (event.button < 1 || event.button > 5 || closed_) return;
  // The pointer moves first, so that the button goes down or up at the pixel that was clicked.
  point_at(event.x, event.y);
  machine_.mouse_button(driver_buttons[event.button - 1], event.type == SDL_MOUSEBUTTONDOWN);
  host_.mouse_changed();
}

void WindowLoop::window_event(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_LEAVE) {
    machine_.mouse_away();
    over_picture_ = false;
    update_pointer();
    host_.mouse_changed();
  }
  if (event.event == SDL_WINDOWEVENT_RESIZED)
    display_.resized(event.data1, event.data2, Clock::now());
  redraw_ = true;
}

void WindowLoop::point_at(int x, int y) {
  int column = 0, row = 0;
  over_picture_ = false;
  // pixel_at also succeeds beyond the picture's edges, so the machine's answer decides whether the
  // pointer is over a pixel.
  if (display_.pixel_at(x, y, column, row))
    over_picture_ = machine_.mouse_moved(column, row);
  else
    machine_.mouse_away();
  keys_to_machine(SDL_GetModState());
  update_pointer();
}

void WindowLoop::keys_to_machine(SDL_Keymod mod) {
  machine_.keys_held(((mod & KMOD_SHIFT) != 0 ? shift_left : 0) |
                     ((mod & KMOD_CTRL) != 0 ? ctrl_pressed : 0) |
                     ((mod & KMOD_ALT) != 0 ? alt_pressed : 0));
}

void WindowLoop::update_pointer() {
  using Pointer = WindowDisplay::Pointer;
  display_.show_pointer(output::shows_busy_pointer(frame_) ? Pointer::busy
                        : over_picture_ && output::shows_cross_pointer(frame_) ? Pointer::cross
                                                                               : Pointer::hidden);
}

void WindowLoop::new_screen_under_pointer() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  // Without mouse focus the position is not that of a pointer over the window, so the machine is
  // not moved to it.
  if (SDL_GetMouseFocus() != nullptr) point_at(x, y);
  update_pointer();
  host_.mouse_changed();
}

}  // namespace pc::sdl
