// SPDX-License-Identifier: GPL-3.0-or-later
// The web front-end. A page has one thread for its script, its events and
// its drawing. The program runs either on it too, its waits handing the
// thread back to the browser, or on a worker of its own, its waits blocking
// there (private/host.h: the page is built both ways, and index.html loads
// the threaded build where the page may share memory with its workers).
//
// On the page's thread the browser delivers key events, which press keys
// on the machine and wake a program that waits for one; mouse events,
// which move the mouse driver's pointer, press its buttons and turn its
// wheel (a click also gives the canvas the keyboard; while a button is held
// the canvas has the pointer's events wherever it goes, as library.js
// captures it); and animation frames, which are the display's retraces too,
// each of which draws the whole screen afresh from the machine into an RGBA
// image, unless it would show what is already shown, and are counted for a
// program that waits for one.
// The page enlarges that image by whole factors without smoothing into its
// canvas, and the browser scales the canvas smoothly to its place: sharp at
// any size, as the desktop window does it (see platform/output/layout.h).
//
// The speaker, the download of saved pictures and the canvas itself live in
// the page's script, library.js.
#include "platform/web/frontend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/output/layout.h"
#include "platform/output/picture.h"
#include "platform/output/speaker.h"
#include "platform/web/keys.h"
#include "platform/web/private/host.h"

extern "C" {
// library.js.
void web_pointer(int shape);
void web_surroundings(const char* title, const char* line);
void web_start_page(float volume, float ramp_ms);
void web_start_audio();
void web_tone(int frequency_hz);
void web_focus();
void web_show(const uint8_t* rgba, int width, int height, int factor_x, int factor_y, int x, int y,
              int destination_width, int destination_height, double pixel_ratio);
void web_ended();
void web_address(const char* query);
}

namespace pc::web {

namespace {

constexpr const char* page_name = "VORTALIS";  // the document's title, before the program's
constexpr const char* canvas_selector = "#screen";
constexpr const char* area_selector = "#screen-area";
// A wheel's notch, in the browser's units: pixels, or lines.
constexpr double notch_pixels = 100, notch_lines = 3;

// ---- The screen: frames into the canvas -------------------------------------

class Screen {
 public:
  explicit Screen(Machine& machine) : machine_(machine) {}

  void frame(double now_ms) {
    double area_width = 0, area_height = 0;
    emscripten_get_element_css_size(area_selector, &area_width, &area_height);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int output_width = int(std::lround(area_width * ratio));
    const int output_height = int(std::lround(area_height * ratio));

    const output::FrameChanges changes = output::capture(machine_, frame_);
    surroundings();
    const output::BlinkPhase blink =
        output::visible_blink(frame_, output::blink_phase(int64_t(now_ms)));
    const output::ScreenShape shape = frame_.shape();
    const output::Layout place =
        output::layout(output_width, output_height, shape, output::Scaling::sharp);
    const bool moved = !(place == layout_) || ratio != pixel_ratio_;
    if (!moved && shown_valid_ && !changes.any() && blink == shown_blink_) return;

    rgba_.resize(size_t(shape.width) * size_t(shape.height));
    output::draw(frame_, blink, rgba_.data(), shape.width);
    // 0x00RRGGBB as the canvas wants it in memory: R, G, B, A.
    for (uint32_t& p : rgba_)
      p = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    web_show(reinterpret_cast<const uint8_t*>(rgba_.data()), shape.width, shape.height,
             place.factor_x, place.factor_y, place.destination.x, place.destination.y,
             place.destination.width, place.destination.height, ratio);

    shown_blink_ = blink;
    shown_valid_ = true;
    layout_ = place;
    pixel_ratio_ = ratio;
  }

  // Around the canvas: the document's title, the line beside the canvas
  // that shows the program's title and progress, and the pointer over the
  // canvas (library.js's shapes: 0 none, 1 the cross, 2 busy); each told
  // to the page only when it changes.
  void surroundings() {
    const std::string title = output::window_title(page_name, frame_);
    if (title != shown_title_) {
      web_surroundings(title.c_str(), output::caption(frame_).c_str());
      shown_title_ = title;
    }
    const int pointer = output::shows_busy_pointer(frame_)    ? 2
                        : output::shows_cross_pointer(frame_) ? 1
                                                              : 0;
    if (pointer != shown_pointer_) web_pointer(pointer);
    shown_pointer_ = pointer;
  }

  // The pixel of the screen under a point of the canvas, in its CSS pixels,
  // beyond the screen's edges where the point is off the picture; false
  // before the first frame.
  bool pixel_at(double css_x, double css_y, int& x, int& y) const {
    if (!shown_valid_ || layout_.destination.width <= 0 || layout_.destination.height <= 0)
      return false;
    const output::ScreenShape shape = frame_.shape();
    x = int(std::floor(css_x * pixel_ratio_ * shape.width / layout_.destination.width));
    y = int(std::floor(css_y * pixel_ratio_ * shape.height / layout_.destination.height));
    return true;
  }

 private:
  Machine& machine_;
  output::Frame frame_;
  output::BlinkPhase shown_blink_{};
  bool shown_valid_ = false;
  // Where the last frame went, in the canvas's device pixels: what a pointer
  // position is mapped through.
  output::Layout layout_{};
  double pixel_ratio_ = 0;
  std::vector<uint32_t> rgba_;
  std::string shown_title_ = page_name;
  int shown_pointer_ = -1;
};

// ---- The page's events --------------------------------------------------------

struct Page {
  Machine machine;
  std::unique_ptr<PageHost> host = make_host(machine);
  Screen screen{machine};
};

EM_BOOL on_frame(double now_ms, void* user) {
  Page& page = *static_cast<Page*>(user);
  page.screen.frame(now_ms);
  page.host->frame_shown();
  return EM_TRUE;
}

void toggle_fullscreen() {
  EmscriptenFullscreenChangeEvent status{};
  if (emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS &&
      status.isFullscreen) {
    emscripten_exit_fullscreen();
    return;
  }
  // The whole area goes full screen, so that the picture keeps its shape
  // and its bars.
  emscripten_request_fullscreen(area_selector, EM_TRUE);
}

// Browsers start sound only from a user's gesture: the first key or click.
EM_BOOL on_key(int, const EmscriptenKeyboardEvent* event, void* user) {
  web_start_audio();
  const KeyPress keys =
      translate_key(event->key, {bool(event->ctrlKey), bool(event->altKey), bool(event->metaKey)});
  switch (keys.action) {
    case KeyPress::Action::none:
      return EM_FALSE;  // the browser's
    case KeyPress::Action::toggle_fullscreen:
      if (!event->repeat) toggle_fullscreen();
      return EM_TRUE;
    case KeyPress::Action::press: {
      Page& page = *static_cast<Page*>(user);
      page.machine.press(keys);
      page.host->woken();
      return EM_TRUE;
    }
  }
  return EM_FALSE;
}

// The mouse over the canvas: the pointer at its pixel of the screen (or off
// the screen), the shift keys as the event holds them.
void move_pointer(Page& page, const EmscriptenMouseEvent& event) {
  int x = 0, y = 0;
  if (page.screen.pixel_at(event.targetX, event.targetY, x, y))
    page.machine.mouse_moved(x, y);
  else
    page.machine.mouse_away();
  page.machine.keys_held((event.shiftKey ? shift_left : 0) | (event.ctrlKey ? ctrl_pressed : 0) |
                         (event.altKey ? alt_pressed : 0));
}

// The DOM's buttons in the driver's order: left, middle, right, back, forward.
constexpr int driver_buttons[] = {mouse_left, mouse_middle, mouse_right, mouse_back, mouse_forward};

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void* user) {
  Page& page = *static_cast<Page*>(user);
  move_pointer(page, *event);
  if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && event->button >= 0 && event->button < 5)
    page.machine.mouse_button(driver_buttons[event->button], type == EMSCRIPTEN_EVENT_MOUSEDOWN);
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    // A click gives the canvas the keyboard, and may start the sound.
    web_start_audio();
    web_focus();
  }
  page.host->woken();
  return type == EMSCRIPTEN_EVENT_MOUSEMOVE ? EM_FALSE : EM_TRUE;
}

// Notches away from the user turn the wheel forward; part notches add up.
EM_BOOL on_wheel(int, const EmscriptenWheelEvent* event, void* user) {
  Page& page = *static_cast<Page*>(user);
  static double turned = 0;
  move_pointer(page, event->mouse);
  const double notch = event->deltaMode == DOM_DELTA_PIXEL  ? notch_pixels
                       : event->deltaMode == DOM_DELTA_LINE ? notch_lines
                                                            : 1;
  turned -= event->deltaY / notch;
  const int steps = int(turned);
  turned -= steps;
  if (steps != 0) page.machine.mouse_wheel_turned(steps);
  page.host->woken();
  return EM_TRUE;
}

void listen(Page& page) {
  emscripten_set_keydown_callback(canvas_selector, &page, EM_FALSE, on_key);
  emscripten_set_mousedown_callback(canvas_selector, &page, EM_FALSE, on_mouse);
  emscripten_set_mouseup_callback(canvas_selector, &page, EM_FALSE, on_mouse);
  emscripten_set_mousemove_callback(canvas_selector, &page, EM_FALSE, on_mouse);
  emscripten_set_wheel_callback(canvas_selector, &page, EM_FALSE, on_wheel);
  emscripten_request_animation_frame_loop(on_frame, &page);
}

}  // namespace

void program_ended() {
  web_tone(0);
  web_ended();
}

void show_caption(const std::string& text) { web_surroundings(page_name, text.c_str()); }

void show_address(const std::string& query) { web_address(query.c_str()); }

void start(std::function<int()> program) {
  // The page outlives the program: it goes on showing the last screen.
  static Page page;
  web_start_page(output::speaker_volume, output::ramp_ms);
  listen(page);
  web_focus();
  start_program(page.machine, *page.host, std::move(program));
}

}  // namespace pc::web
