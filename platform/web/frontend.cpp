// The web front-end. A page has one thread for its script, its events and
// its drawing, and the program runs on it too, through pc::run. The
// program's waits (a key, a pause, and now and then a key test while it
// computes) hand the thread back to the browser: Asyncify unwinds the
// program's stack into memory and winds it up again when the wait is over,
// so the program's loops stay as they are and the page stays alive.
//
// Between the program's steps the browser delivers key events, which press
// keys on the machine and wake a program that waits for one; clicks, which
// give the canvas the keyboard; and animation frames, each of which draws
// the whole screen afresh from the machine into an RGBA image, unless it
// would show what is already shown.
// The page enlarges that image by whole factors without smoothing into its
// canvas, and the browser scales the canvas smoothly to its place: sharp at
// any size, as the desktop window does it (see platform/sdl/layout.h).
//
// The speaker, the download of saved pictures and the canvas itself live in
// the page's script, library.js.
#include "platform/web/frontend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/speaker.h"
#include "platform/web/keys.h"

extern "C" {
// library.js. The first two wait: they return once the browser has run.
void web_sleep_until_woken();
void web_yield();
void web_wake();
void web_start_page(float volume, float ramp_ms, int bell_hz, int bell_ms);
void web_start_audio();
void web_tone(int frequency_hz);
void web_bell();
void web_focus();
void web_show(const uint8_t* rgba, int width, int height, int factor_x, int factor_y, int x, int y,
              int destination_width, int destination_height, double pixel_ratio);
void web_ended();
}

namespace pc::web {

namespace {

constexpr const char* canvas_selector = "#screen";
constexpr const char* area_selector = "#screen-area";
// The longest the program computes before the page has its turn: about a
// frame, so that the picture grows visibly and keys are seen at once.
constexpr double yield_interval_ms = 15;

// ---- The host: the program's waits -------------------------------------------

class PageHost : public Host {
 public:
  explicit PageHost(Machine& machine) : machine_(machine) {}

  void await_key() override {
    while (!machine_.key_waiting()) web_sleep_until_woken();
    yielded();
  }
  void key_test() override {
    if (emscripten_get_now() - last_yield_ms_ >= yield_interval_ms) {
      web_yield();
      yielded();
    }
  }
  void pause(int milliseconds) override {
    emscripten_sleep(unsigned(milliseconds > 0 ? milliseconds : 0));
    yielded();
  }
  void tone(int frequency_hz) override { web_tone(frequency_hz); }
  void bell() override { web_bell(); }

  // From the page's events.
  void press(const KeyPress& keys) {
    for (int i = 0; i < keys.count; ++i) machine_.press(keys.codes[i]);
    web_wake();
  }

 private:
  void yielded() { last_yield_ms_ = emscripten_get_now(); }

  Machine& machine_;
  double last_yield_ms_ = 0;
};

// ---- The screen: frames into the canvas -------------------------------------

class Screen {
 public:
  explicit Screen(const Machine& machine) : machine_(machine) {}

  void frame(double now_ms) {
    double area_width = 0, area_height = 0;
    emscripten_get_element_css_size(area_selector, &area_width, &area_height);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int output_width = int(std::lround(area_width * ratio));
    const int output_height = int(std::lround(area_height * ratio));

    sdl::capture(machine_, frame_);
    const sdl::BlinkPhase blink = sdl::blink_phase(int64_t(now_ms));
    const sdl::ScreenShape shape = frame_.shape();
    const sdl::Layout place = sdl::layout(output_width, output_height, shape);
    const bool moved = !(place == layout_) || ratio != pixel_ratio_;
    if (!moved && shown_valid_ && sdl::same_picture(frame_, blink, shown_, shown_blink_)) return;

    rgba_.resize(size_t(shape.width) * size_t(shape.height));
    sdl::draw(frame_, blink, rgba_.data(), shape.width);
    // 0x00RRGGBB as the canvas wants it in memory: R, G, B, A.
    for (uint32_t& p : rgba_)
      p = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    web_show(reinterpret_cast<const uint8_t*>(rgba_.data()), shape.width, shape.height,
             place.factor_x, place.factor_y, place.destination.x, place.destination.y,
             place.destination.width, place.destination.height, ratio);

    std::swap(frame_, shown_);
    shown_blink_ = blink;
    shown_valid_ = true;
    layout_ = place;
    pixel_ratio_ = ratio;
  }

 private:
  const Machine& machine_;
  sdl::Frame frame_, shown_;
  sdl::BlinkPhase shown_blink_{};
  bool shown_valid_ = false;
  // Where the last frame went, in the canvas's device pixels: what a pointer
  // position is mapped through.
  sdl::Layout layout_{};
  double pixel_ratio_ = 0;
  std::vector<uint32_t> rgba_;
};

// ---- The page's events --------------------------------------------------------

struct Page {
  Machine machine;
  PageHost host{machine};
  Screen screen{machine};
};

EM_BOOL on_frame(double now_ms, void* user) {
  static_cast<Page*>(user)->screen.frame(now_ms);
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
    case KeyPress::Action::press:
      static_cast<Page*>(user)->host.press(keys);
      return EM_TRUE;
  }
  return EM_FALSE;
}

// Pointer events come to the canvas here; a click gives it the keyboard.
EM_BOOL on_pointer_down(int, const EmscriptenMouseEvent*, void*) {
  web_start_audio();
  web_focus();
  return EM_FALSE;
}

void listen(Page& page) {
  emscripten_set_keydown_callback(canvas_selector, &page, EM_FALSE, on_key);
  emscripten_set_mousedown_callback(canvas_selector, &page, EM_FALSE, on_pointer_down);
  emscripten_request_animation_frame_loop(on_frame, &page);
}

}  // namespace

int run(const std::function<int()>& program) {
  // The page outlives the program: it goes on showing the last screen.
  static Page page;
  web_start_page(sdl::speaker_volume, sdl::ramp_ms, sdl::bell_hz, sdl::bell_ms);
  listen(page);
  web_focus();
  const int status = pc::run(page.machine, page.host, program);
  web_tone(0);
  web_ended();
  return status;
}

}  // namespace pc::web
