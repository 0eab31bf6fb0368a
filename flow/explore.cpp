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
// The window never leaves the limits of the parameter screen, and a zoom
// stops, with a beep, where no number type can tell its columns or rows
// apart (engine/wide_window.h: where a pixel is less than about 2^-184 of
// the window's largest coordinate, a side of about 5e-53 at 1280 x 1024
// near 1), or where the window can grow no more. Windows are kept exactly,
// to any depth; each picture is drawn in the number type its window needs.
#include "flow/explore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/exits.h"
#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "engine/catalogue.h"
#include "engine/picture.h"
#include "engine/zoom.h"
#include "platform/pc.h"
#include "render/render.h"

namespace {

// A notch of the wheel away from the user shrinks the target's sides to
// this share; one towards the user grows them as much.
constexpr double notch_factor = 0.8;
// A glide to a notch's target takes about as long as eight frames of a
// 60 Hz display, however long its frames take.
constexpr int64_t glide_ms = 8 * 1000 / 60;
// What a frame is taken to cost until one has been timed: a 60 Hz refresh.
constexpr int64_t untimed_frame_ms = 1000 / 60;
// The windows that back and forward go through.
constexpr size_t history_size = 256;
// A drag shorter than this, in pixels, is a click: no box.
constexpr int least_box_pixels = 4;
// The band of a box: dashes of two colours, so that it shows on any picture.
constexpr int band_dash_pixels = 4;
constexpr int band_colors[2] = {0, 67};

// The largest window that the parameter screen keeps as entered.
constexpr double largest_corner_x = engine::xcorner_limit.bound;
constexpr double largest_side_x = engine::xside_limit.bound;
constexpr double largest_corner_y = engine::ycorner_limit.bound;
constexpr double largest_side_y = engine::yside_limit.bound;

// ---- The window's arithmetic --------------------------------------------------------
// All that the explorer computes on the plane is here, each value in the
// order the picture computes it, so that the same window typed in gives the
// same picture. Each step is computed on the window's doubles, as it always
// was, and kept while the doubles suffice for its picture; below, on its
// exact values in four doubles (engine/wide.h). So a step to a window that
// doubles suffice for makes a window of doubles, the one it always made.

bool same(const engine::WideWindow& a, const engine::WideWindow& b) {
  return a.xcorner == b.xcorner && a.xside == b.xside && a.ycorner == b.ycorner &&
         a.yside == b.yside;
}

engine::Precision precision_of(const engine::WideWindow& window) {
  return engine::precision_needed(window, state.xres, state.yres);
}

// The point of the plane where column `col` (row `row`) starts, as the
// picture computes it; Window is engine::Window or engine::WideWindow.
template <class Window>
auto plane_x(const Window& window, int col) {
  return double(col) * (window.xside / double(state.xres)) + window.xcorner;
}
template <class Window>
auto plane_y(const Window& window, int row) {
  return double(row) * (window.yside / double(state.yres)) + window.ycorner;
}

// Every column and every row starts from a point of its own.
bool resolved(const engine::Window& window) {
  return window.xside != 0 && window.yside != 0 &&
         engine::first_repeated_start(window.xcorner, window.xside, state.xres) < 0 &&
         engine::first_repeated_start(window.ycorner, window.yside, state.yres) < 0;
}

// A window that some number type can draw: one whose lines four doubles
// tell apart, and where doubles are chosen, one whose columns and rows they
// do tell apart (near 0, in the doubles' subnormal range, the margin alone
// does not make sure of it).
bool drawable(const engine::WideWindow& window) {
  const engine::Precision precision = precision_of(window);
  return precision != engine::Precision::beyond &&
         (precision != engine::Precision::doubles || resolved(engine::double_window(window)));
}

// A side as long as the limits allow: the window can grow no more.
bool largest(const engine::WideWindow& window) {
  const engine::Window w = engine::double_window(window);
  return std::fabs(w.xside) >= largest_side_x || std::fabs(w.yside) >= largest_side_y;
}

// The corners moved within the parameter screen's limits.
template <class Window>
Window corners_within_limits(Window window) {
  using Number = decltype(window.xcorner);
  window.xcorner = std::clamp(window.xcorner, Number(-largest_corner_x), Number(largest_corner_x));
  window.ycorner = std::clamp(window.ycorner, Number(-largest_corner_y), Number(largest_corner_y));
  return window;
}

// `window` brought within the parameter screen's limits: sides that are too
// long shrunk together about the middle, so the picture keeps its shape, the
// one that hit its limit to exactly that; then the corners moved in. (A
// window that needs more than doubles has sides far within the limits.)
engine::Window within_limits(engine::Window window) {
  const double shrink_x = largest_side_x / std::fabs(window.xside);
  const double shrink_y = largest_side_y / std::fabs(window.yside);
  if (shrink_x < 1 || shrink_y < 1) {
    const double middle_x = window.xcorner + window.xside / 2;
    const double middle_y = window.ycorner + window.yside / 2;
    if (shrink_x <= shrink_y) {
      window.xside = std::copysign(largest_side_x, window.xside);
      window.yside *= shrink_x;
    } else {
      window.xside *= shrink_y;
      window.yside = std::copysign(largest_side_y, window.yside);
    }
    window.xcorner = middle_x - window.xside / 2;
    window.ycorner = middle_y - window.yside / 2;
  }
  return corners_within_limits(window);
}

// The window that `step` makes of `window`, within the limits: `step` takes
// an engine::Window or an engine::WideWindow and gives the same kind.
template <class Step>
engine::WideWindow stepped(const engine::WideWindow& window, const Step& step) {
  const engine::WideWindow in_doubles =
      engine::wide_window(within_limits(step(engine::double_window(window))));
  if (precision_of(in_doubles) == engine::Precision::doubles) return in_doubles;
  return engine::canonical(corners_within_limits(step(window)));
}

// `window` with its sides times `factor`, the point under pixel (x, y)
// staying where it is.
template <class Window>
Window scaled_about(const Window& window, double factor, int x, int y) {
  const auto px = plane_x(window, x), py = plane_y(window, y);
  Window scaled = window;
  scaled.xside = window.xside * factor;
  scaled.yside = window.yside * factor;
  scaled.xcorner = px - double(x) * (scaled.xside / double(state.xres));
  scaled.ycorner = py - double(y) * (scaled.yside / double(state.yres));
  return scaled;
}

// `window` dragged by (dx, dy) pixels: the point that was under the pointer
// follows it.
template <class Window>
Window dragged_by(const Window& window, int dx, int dy) {
  Window moved = window;
  moved.xcorner = window.xcorner - double(dx) * (window.xside / double(state.xres));
  moved.ycorner = window.ycorner - double(dy) * (window.yside / double(state.yres));
  return moved;
}

struct Box {
  int left, top, width, height;
};

// The window of `box`, pixels of `window`'s picture.
template <class Window>
Window box_window(const Window& window, const Box& box) {
  return {plane_x(window, box.left), double(box.width) * (window.xside / double(state.xres)),
          plane_y(window, box.top), double(box.height) * (window.yside / double(state.yres))};
}

// A glide's way from the window it set out from to its target, at `ms`
// after it set out: the frames of the zoom are its milliseconds.
struct Glide {
  engine::WideWindow from, to;
  int64_t started_ms;
};

engine::WideWindow glide_window(const Glide& glide, int64_t ms) {
  return engine::zoom_window(
      engine::WideZoom{glide.from, glide.to, int(glide_ms) + 1, engine::Ease::out}, int(ms));
}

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

// One frame: the window computed whole, put into the screen not shown and
// shown from the next retrace on.
void show_frame(Screens& screens, const engine::WideWindow& window) {
  const int64_t started_ms = pc::clock_ms();
  screens.frame.resize(size_t(state.xres) * size_t(state.yres));
  engine::draw_picture_into(screen_picture(state.choice, window), screens.frame.data(),
                            size_t(state.xres));
  set_window(window);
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

// ---- The box's band -------------------------------------------------------------

// The box from the pixel where the drag began towards the pointer, with the
// screen's shape, and within the screen.
Box box_between(int x0, int y0, int x1, int y1) {
  const int xres = state.xres, yres = state.yres;
  int width = std::abs(x1 - x0), height = std::abs(y1 - y0);
  if (int64_t{width} * yres >= int64_t{height} * xres)
    height = int(int64_t{width} * yres / xres);
  else
    width = int(int64_t{height} * xres / yres);
  const int room_x = x1 >= x0 ? xres - x0 : x0 + 1;
  const int room_y = y1 >= y0 ? yres - y0 : y0 + 1;
  if (width > room_x) {
    width = room_x;
    height = int(int64_t{width} * yres / xres);
  }
  if (height > room_y) {
    height = room_y;
    width = int(int64_t{height} * xres / yres);
  }
  return {x1 >= x0 ? x0 : x0 - width + 1, y1 >= y0 ? y0 : y0 - height + 1, width, height};
}

// The band drawn over the picture, and the pixels it covers, to be put back.
class Band {
 public:
  // The pixels under the band are all read before any is written: reading
  // and writing share the bank cache, so a write right after a read in the
  // same bank would find window A where it was.
  void draw(const Box& box) {
    erase();
    visit(box, [&](int col, int row, int) {
      under_.push_back({col, row, uint8_t(getpixel(col, row))});
    });
    state.activebank = -1;
    visit(box,
          [&](int col, int row, int k) { plot(col, row, band_colors[k / band_dash_pixels % 2]); });
  }

  void erase() {
    state.activebank = -1;
    for (const Covered& covered : under_) plot(covered.col, covered.row, covered.color);
    under_.clear();
  }

 private:
  struct Covered {
    int col, row;
    uint8_t color;
  };

  // Each pixel of the outline, with its place along it.
  template <class Pixel>
  static void visit(const Box& box, const Pixel& pixel) {
    const int right = box.left + box.width - 1, bottom = box.top + box.height - 1;
    int k = 0;
    for (int col = box.left; col <= right; ++col) pixel(col, box.top, k++);
    for (int row = box.top + 1; row <= bottom; ++row) pixel(right, row, k++);
    for (int col = right - 1; col >= box.left && bottom > box.top; --col) pixel(col, bottom, k++);
    for (int row = bottom - 1; row > box.top && right > box.left; --row) pixel(box.left, row, k++);
  }

  std::vector<Covered> under_;
};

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
  int wheel;
};

News read_mouse() {
  News news{pc::mouse_status(), {}, {}, pc::mouse_wheel()};
  for (int b = 0; b < pc::mouse_buttons; ++b) {
    news.presses[b] = pc::mouse_presses(b);
    news.releases[b] = pc::mouse_releases(b);
  }
  return news;
}

bool pressed(const News& news, int button) { return news.presses[button].count > 0; }

bool shift_held() { return (pc::bios_keyboardflags() & (pc::shift_left | pc::shift_right)) != 0; }

// ---- The explorer's states ------------------------------------------------------------

enum class Doing { idle, boxing, panning, gliding };

struct Explorer {
  explicit Explorer(const engine::WideWindow& first) : history(first) {}

  Doing doing = Doing::idle;
  Screens screens;
  History history;
  Band band;
  // A drag: its button, the pixel where it began and the window then.
  int drag_button = pc::mouse_left;
  int drag_x = 0, drag_y = 0;
  engine::WideWindow drag_start{};
  Glide glide{};
};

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

// The window drawn anew through the renderer, as a box, back and forward do.
void redraw(Explorer& explorer, const engine::WideWindow& window) {
  explorer.band.erase();
  explorer.doing = Doing::idle;
  draw_through_renderer(explorer.screens, window);
  // Clicks made while the picture was drawn are not meant for the new one.
  if (!pc::kbhit()) read_mouse();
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
  const engine::WideWindow boxed =
      stepped(window_in_force(), [&](const auto& window) { return box_window(window, box); });
  if (!drawable(boxed)) {
    beep();
    return;
  }
  explorer.history.add(boxed);
  redraw(explorer, boxed);
}

void pan_news(Explorer& explorer, const News& news) {
  const DragEnd end = drag_end(explorer, news);
  // Off the screen the picture stays where the pointer left it.
  if (end.over) {
    const int dx = end.x - explorer.drag_x, dy = end.y - explorer.drag_y;
    const engine::WideWindow moved = stepped(
        explorer.drag_start, [&](const auto& window) { return dragged_by(window, dx, dy); });
    if (!same(moved, window_in_force())) show_frame(explorer.screens, moved);
  }
  if (!end.ended) return;
  explorer.doing = Doing::idle;
  settle(explorer.screens);
  // A pan that moved nothing is no step.
  if (!same(window_in_force(), explorer.drag_start)) explorer.history.add(window_in_force());
}

// A press of the left or middle button over the picture begins a box or a
// pan; a glide stops where it is, and that window becomes a step.
bool begin_drag(Explorer& explorer, const News& news) {
  const int button = pressed(news, pc::mouse_left) ? pc::mouse_left : pc::mouse_middle;
  const pc::MouseClicks& press = news.presses[button];
  if (press.count == 0 || !press.over) return false;
  settle(explorer.screens);
  if (explorer.doing == Doing::gliding) explorer.history.add(window_in_force());
  explorer.doing = button == pc::mouse_middle || shift_held() ? Doing::panning : Doing::boxing;
  explorer.drag_button = button;
  explorer.drag_x = press.x;
  explorer.drag_y = press.y;
  explorer.drag_start = window_in_force();
  return true;
}

// The wheel: each notch moves the target, keeping the point of the target
// under the pointer (so that where notches lead does not depend on how far
// the glide has come), and a glide sets out for it from the window shown.
// A notch in that no number type can draw, or one out of the largest
// window, beeps and leaves the target where it is.
void turn_wheel(Explorer& explorer, int notches, int x, int y) {
  const engine::WideWindow target =
      explorer.doing == Doing::gliding ? explorer.glide.to : window_in_force();
  const bool in = notches > 0;
  const double factor = in ? notch_factor : 1 / notch_factor;
  engine::WideWindow aim = target;
  for (int notch = 0; notch < std::abs(notches); ++notch) {
    const engine::WideWindow next =
        stepped(aim, [&](const auto& window) { return scaled_about(window, factor, x, y); });
    if ((!in && largest(aim)) || !drawable(next)) {
      beep();
      break;
    }
    aim = next;
  }
  if (same(aim, target)) return;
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
}

// Idle or gliding: back and forward, a drag that begins, the wheel; then a
// glide goes on by a frame.
void free_news(Explorer& explorer, const News& news) {
  if (pressed(news, pc::mouse_right) || pressed(news, pc::mouse_back)) return go_back(explorer);
  if (pressed(news, pc::mouse_forward)) return go_forward(explorer);
  if (begin_drag(explorer, news))
    return explorer.doing == Doing::boxing ? box_news(explorer, news) : pan_news(explorer, news);
  if (news.wheel != 0 && news.status.over)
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

int explore_until_key() {
  Explorer explorer(window_in_force());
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
  return pc::getch();
}
