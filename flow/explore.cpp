// SPDX-License-Identifier: GPL-3.0-or-later
// Exploring a picture with the mouse.
//
// A box or a step back or forward draws the new window the way every
// picture is drawn: the screen filled, the formula's renderer column by
// column through plot, the key test after each column, the tune. A glide
// of the wheel and a pan draw many windows a second instead: each frame is
// computed whole off the screen on every core, put into the screen that is
// not shown, and shown from the next vertical retrace on, so the display
// follows the frames as fast as they come and never shows half of one. The
// last frame is the exact picture of the target window, and it ends up on
// the screen that plot draws on, where the save, the report and the colour
// cycling find it.
//
// A glide lasts a time, not a number of frames: each frame is the window
// of the moment it will reach the screen, reckoned from how long the last
// frame took, so a formula whose frames are slow shows fewer of them rather
// than taking longer.
//
// The explorer is in one of four states: idle, dragging a box, panning or
// gliding. Each batch of the mouse's news goes to the state's own handler;
// the history of windows always holds the window on the screen, except
// during a glide, when it holds the one the glide set out from.
//
// A picture that takes a while shows the busy pointer and then how far it
// has come (render/slowness.h); the window's title tells each window's
// depth (flow/private/place.h), and the front door hears of each window
// that the screen settles on.
//
// The window never leaves the limits of the parameter screen: a zoom out
// stops, with a beep, where the window can grow no more, and the title says
// so while the beep sounds. Going in has no end: windows are kept exactly,
// to any depth, and each picture is drawn in the number type its window
// needs, past four doubles in BigFloat of as many bits as its depth asks
// (engine/wide_window.h). (A window typed with a side of 0, which every step
// would keep, beeps at every box and notch.)
#include "flow/explore.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/exits.h"
#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "engine/picture.h"
#include "flow/private/box.h"
#include "flow/private/place.h"
#include "render/title.h"
#include "flow/private/window_steps.h"
#include "platform/pc.h"
#include "render/render.h"
#include "render/slowness.h"

namespace exploration {
namespace {

// A notch of the wheel away from the user shrinks the target's sides to
// this share; one towards the user grows them as much.
constexpr double notch_factor = 0.8;
// What a frame is taken to cost until one has been timed: a 60 Hz refresh.
constexpr int64_t untimed_frame_ms = 1000 / 60;
// The windows that back and forward go through.
constexpr size_t history_size = 256;
// A drag shorter than this, in pixels, is a click: no box.
constexpr int least_box_pixels = 4;
// A turn of the wheel with Ctrl held goes this many notches at a time.
constexpr int ctrl_notches = 10;
// What the title says while the beep at the end of the zoom sounds.
constexpr const char* end_of_zoom = "as far as it goes";

// ---- The screens: the picture through the renderer, or frames --------------------

struct Screens {
  int pages = 1;  // that video memory holds
  int shown = 0;  // the one the display shows
  std::vector<uint8_t> frame;
  int64_t frame_ms = untimed_frame_ms;  // the last frame, from its start to the screen
};

// The window drawn as every picture is: through the renderer, which plays
// the tune at the end and stops after a column when a key comes.
void draw_through_renderer(Screens& screens, const engine::WideWindow& window) {
  if (screens.shown != 0) {
    show_page(0);
    screens.shown = 0;
  }
  set_window(window);
  cls(background_color);
  draw_window(state.choice, window);
}

// The rows of a frame as they are finished: the signs of a slow one.
bool frame_rows(void* context, int first, int count) {
  static_cast<SlowPicture*>(context)->reached(first + count, state.yres);
  return true;
}

// One frame: the window computed whole, put into the screen not shown and
// shown from the next retrace on.
void show_frame(Screens& screens, const engine::WideWindow& window) {
  const int64_t started_ms = pc::clock_ms();
  screens.frame.resize(size_t(state.xres) * size_t(state.yres));
  state.shown = screen_picture(state.choice, window);
  {
    SlowPicture slow;
    state.tally = engine::draw_picture_into(state.shown, screens.frame.data(), size_t(state.xres),
                                            {frame_rows, &slow});
  }
  set_window(window);
  show_place();
  const int page = screens.pages == 2 ? 1 - screens.shown : 0;
  if (page == screens.shown) pc::await_retrace();
  put_frame(screens.frame.data(), page);
  if (page != screens.shown) show_page(page);
  screens.shown = page;
  screens.frame_ms = pc::clock_ms() - started_ms;
}

// After frames: the last one, which is the window's exact picture, onto the
// screen that plot draws on.
void settle(Screens& screens) {
  if (screens.shown == 0) return;
  put_frame(screens.frame.data(), 0);
  show_page(0);
  screens.shown = 0;
}

// ---- Back and forward -------------------------------------------------------------

class History {
 public:
  explicit History(const engine::WideWindow& first) : windows_{first} {}

  void add(const engine::WideWindow& window) {
    windows_.resize(at_ + 1);
    windows_.push_back(window);
    if (windows_.size() > history_size) windows_.erase(windows_.begin());
    at_ = windows_.size() - 1;
  }
  const engine::WideWindow& now() const { return windows_[at_]; }
  bool back(engine::WideWindow& window) { return go(-1, window); }
  bool forward(engine::WideWindow& window) { return go(+1, window); }

 private:
  bool go(int step, engine::WideWindow& window) {
    if ((step < 0 && at_ == 0) || (step > 0 && at_ + 1 >= windows_.size())) return false;
    at_ += size_t(step > 0 ? 1 : -1);
    window = windows_[at_];
    return true;
  }

  std::vector<engine::WideWindow> windows_;
  size_t at_ = 0;
};

// ---- The mouse's news --------------------------------------------------------------

struct News {
  pc::MouseStatus status;
  pc::MouseClicks presses[pc::mouse_buttons];
  pc::MouseClicks releases[pc::mouse_buttons];
  pc::MouseWheel wheel;
};

News read_mouse() {
  News news{pc::mouse_status(), {}, {}, {}};
  news.wheel = pc::mouse_wheel();
  for (int b = 0; b < pc::mouse_buttons; ++b) {
    news.presses[b] = pc::mouse_presses(b);
    news.releases[b] = pc::mouse_releases(b);
  }
  return news;
}

bool pressed(const News& news, int button) { return news.presses[button].count > 0; }

bool shift_in(int keys) { return (keys & (pc::shift_left | pc::shift_right)) != 0; }
bool ctrl_in(int keys) { return (keys & pc::ctrl_pressed) != 0; }

enum class Doing { idle, boxing, panning, gliding };

}  // namespace

// ---- The explorer's states ------------------------------------------------------------

struct Explorer {
  Explorer(const engine::WideWindow& first, const Doorway& doorway)
      : history(first), doorway(doorway) {}

  Doing doing = Doing::idle;
  Screens screens;
  History history;
  Band band;
  // A drag: its button, the pixel where it began and the window then.
  int drag_button = pc::mouse_left;
  int drag_x = 0, drag_y = 0;
  engine::WideWindow drag_start{};
  Glide glide{};
  const Doorway& doorway;
};

namespace {

// Where a drag stands after the news: the pointer, or where its button was
// let go, and whether it has been.
struct DragEnd {
  int x, y;
  bool over, ended;
};

DragEnd drag_end(const Explorer& explorer, const News& news) {
  const pc::MouseClicks& release = news.releases[explorer.drag_button];
  if (release.count > 0) return {release.x, release.y, release.over, true};
  const bool held = (news.status.held & (1 << explorer.drag_button)) != 0;
  return {news.status.x, news.status.y, news.status.over, !held};
}

// The screen has settled on a window: the front door hears of it.
void arrived(const Explorer& explorer) {
  if (explorer.doorway.placed) explorer.doorway.placed(place_in_force());
}

// The window drawn anew through the renderer, as a box, back and forward do.
void redraw(Explorer& explorer, const engine::WideWindow& window) {
  explorer.band.erase();
  explorer.doing = Doing::idle;
  draw_through_renderer(explorer.screens, window);
  arrived(explorer);
  // Clicks made while the picture was drawn are not meant for the new one.
  if (!pc::kbhit()) read_mouse();
}

// The picture on the screen kept where it can be come back to, and the
// title says under what name; where it cannot be, a beep, and the title
// says why.
void keep_picture(Explorer& explorer) {
  if (!explorer.doorway.keep) return;
  std::vector<uint8_t> pixels(size_t(state.xres) * size_t(state.yres));
  take_frame(pixels.data());
  uint8_t colors[pc::dac_entries][3];
  readpalette(colors);
  const Result<std::string> kept = explorer.doorway.keep({place_in_force(), pixels.data(), colors});
  if (kept)
    show_place("kept as " + *kept);
  else
    beep_with_note(kept.problem().text.c_str());
}

// Back: during a glide, to the window that the history still holds, the one
// the glide (or the first of a burst of notches) set out from.
void go_back(Explorer& explorer) {
  engine::WideWindow window;
  if (explorer.doing == Doing::gliding)
    redraw(explorer, explorer.history.now());
  else if (explorer.history.back(window))
    redraw(explorer, window);
}

void go_forward(Explorer& explorer) {
  engine::WideWindow window;
  if (explorer.history.forward(window)) redraw(explorer, window);
}

void box_news(Explorer& explorer, const News& news) {
  // The driver keeps the pointer on the screen, so a box dragged past an
  // edge ends at it.
  const DragEnd end = drag_end(explorer, news);
  const Box box = box_between(explorer.drag_x, explorer.drag_y, end.x, end.y);
  const bool big_enough = box.width >= least_box_pixels && box.height >= least_box_pixels;
  if (!end.ended) {
    if (big_enough)
      explorer.band.draw(box);
    else
      explorer.band.erase();
    return;
  }
  explorer.band.erase();
  explorer.doing = Doing::idle;
  if (!big_enough) return;
  if (!zoomable(window_in_force())) {
    beep_with_note(end_of_zoom);
    return;
  }
  const engine::WideWindow window = boxed(window_in_force(), box);
  explorer.history.add(window);
  redraw(explorer, window);
}

void pan_news(Explorer& explorer, const News& news) {
  const DragEnd end = drag_end(explorer, news);
  // Off the screen the picture stays where the pointer left it.
  if (end.over) {
    const int dx = end.x - explorer.drag_x, dy = end.y - explorer.drag_y;
    const engine::WideWindow moved = dragged(explorer.drag_start, dx, dy);
    if (moved != window_in_force()) show_frame(explorer.screens, moved);
  }
  if (!end.ended) return;
  explorer.doing = Doing::idle;
  settle(explorer.screens);
  // A pan that moved nothing is no step.
  if (window_in_force() == explorer.drag_start) return;
  explorer.history.add(window_in_force());
  arrived(explorer);
}

// A press of the left or middle button over the picture begins a box or a
// pan, or with Ctrl and the left button keeps the picture; a glide stops
// where it is, and that window becomes a step.
bool begin_drag(Explorer& explorer, const News& news) {
  const int button = pressed(news, pc::mouse_left) ? pc::mouse_left : pc::mouse_middle;
  const pc::MouseClicks& press = news.presses[button];
  if (press.count == 0 || !press.over) return false;
  settle(explorer.screens);
  if (explorer.doing == Doing::gliding) {
    explorer.history.add(window_in_force());
    arrived(explorer);
    explorer.doing = Doing::idle;
  }
  if (button == pc::mouse_left && ctrl_in(press.keys)) {
    keep_picture(explorer);
    return false;
  }
  explorer.doing =
      button == pc::mouse_middle || shift_in(press.keys) ? Doing::panning : Doing::boxing;
  explorer.drag_button = button;
  explorer.drag_x = press.x;
  explorer.drag_y = press.y;
  explorer.drag_start = window_in_force();
  return true;
}

// The wheel: each notch moves the target, keeping the point of the target
// under the pointer (so that where notches lead does not depend on how far
// the glide has come), and a glide sets out for it from the window shown.
// A notch out of the largest window, or any of a window with a side of 0,
// beeps and leaves the target where it is.
void turn_wheel(Explorer& explorer, const pc::MouseWheel& wheel, int x, int y) {
  const int notches = wheel.steps * (ctrl_in(wheel.keys) ? ctrl_notches : 1);
  const engine::WideWindow target =
      explorer.doing == Doing::gliding ? explorer.glide.to : window_in_force();
  const bool in = notches > 0;
  const double factor = in ? notch_factor : 1 / notch_factor;
  engine::WideWindow aim = target;
  for (int notch = 0; notch < std::abs(notches); ++notch) {
    if (!zoomable(aim) || (!in && largest(aim))) {
      beep_with_note(end_of_zoom);
      break;
    }
    aim = scaled(aim, factor, x, y);
  }
  if (aim == target) return;
  explorer.glide = {window_in_force(), aim, pc::clock_ms()};
  explorer.doing = Doing::gliding;
}

// The glide's next frame, the window of the moment it will reach the screen
// if it takes as long as the last one; the target once that moment is
// nearer the glide's end than the one after it would be.
void glide_on(Explorer& explorer) {
  const Screens& screens = explorer.screens;
  const int64_t at_ms = pc::clock_ms() + screens.frame_ms - explorer.glide.started_ms;
  const bool last = at_ms + screens.frame_ms / 2 >= glide_ms;
  show_frame(explorer.screens, last ? explorer.glide.to : glide_window(explorer.glide, at_ms));
  if (!last) return;
  settle(explorer.screens);
  explorer.history.add(explorer.glide.to);
  explorer.doing = Doing::idle;
  arrived(explorer);
}

// Idle or gliding: back and forward, a drag that begins, the wheel; then a
// glide goes on by a frame.
void free_news(Explorer& explorer, const News& news) {
  if (pressed(news, pc::mouse_right) || pressed(news, pc::mouse_back)) return go_back(explorer);
  if (pressed(news, pc::mouse_forward)) return go_forward(explorer);
  if (begin_drag(explorer, news))
    return explorer.doing == Doing::boxing ? box_news(explorer, news) : pan_news(explorer, news);
  if (news.wheel.steps != 0 && news.status.over)
    turn_wheel(explorer, news.wheel, news.status.x, news.status.y);
  if (explorer.doing == Doing::gliding) glide_on(explorer);
}

void take_news(Explorer& explorer, const News& news) {
  switch (explorer.doing) {
    case Doing::boxing:
      return box_news(explorer, news);
    case Doing::panning:
      return pan_news(explorer, news);
    case Doing::idle:
    case Doing::gliding:
      return free_news(explorer, news);
  }
}

}  // namespace
}  // namespace exploration

Exploration::Exploration(const Doorway& doorway)
    : explorer_(std::make_unique<exploration::Explorer>(window_in_force(), doorway)) {}

Exploration::~Exploration() = default;

int Exploration::until_key() {
  using namespace exploration;
  Explorer& explorer = *explorer_;
  explorer.screens.pages = frame_pages();
  // What the mouse did before the picture was there is not for it.
  read_mouse();
  // A glide goes on by itself; otherwise the mouse or a key is waited for.
  while (!pc::kbhit()) {
    if (explorer.doing != Doing::gliding) {
      pc::halt();
      if (pc::kbhit()) break;
    }
    take_news(explorer, read_mouse());
  }
  explorer.band.erase();
  settle(explorer.screens);
  // A glide or a pan stops where the key found it: the window shown is a
  // step, from which exploring goes on after the report or the cycling.
  explorer.doing = Doing::idle;
  if (window_in_force() != explorer.history.now()) {
    explorer.history.add(window_in_force());
    arrived(explorer);
  }
  return pc::getch();
}
