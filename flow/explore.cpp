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
// The window never leaves the limits of the parameter screen, and a zoom
// stops, with a beep, before two neighbouring columns or rows would start
// from the same point of the plane.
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
// Frames of the display from the window shown to the one a notch aims at.
constexpr int glide_frames = 8;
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

engine::Window shown_window() { return {state.xcorner, state.xside, state.ycorner, state.yside}; }

void take_window(const engine::Window& window) {
  state.xcorner = window.xcorner;
  state.xside = window.xside;
  state.ycorner = window.ycorner;
  state.yside = window.yside;
}

engine::Picture picture_of(const engine::Window& window) {
  return engine::formula_picture(state.choice, window.xcorner, window.xside, window.ycorner,
                                 window.yside, state.xres, state.yres, state.invflag != 0,
                                 engine::scheme_of(state.colorflag));
}

// The point of the plane where column `col` (row `row`) starts, as the
// picture computes it.
double plane_x(const engine::Window& window, int col) {
  return col * (window.xside / state.xres) + window.xcorner;
}
double plane_y(const engine::Window& window, int row) {
  return row * (window.yside / state.yres) + window.ycorner;
}

// Every column and every row starts from a point of its own.
bool resolved(const engine::Window& window) {
  return window.xside != 0 && window.yside != 0 &&
         engine::first_repeated_start(window.xcorner, window.xside, state.xres) < 0 &&
         engine::first_repeated_start(window.ycorner, window.yside, state.yres) < 0;
}

// `window` brought within the parameter screen's limits: sides that are too
// long shrunk together about the middle, so the picture keeps its shape,
// then the corners moved in.
engine::Window within_limits(engine::Window window) {
  const double shrink = std::min(
      {1.0, largest_side_x / std::fabs(window.xside), largest_side_y / std::fabs(window.yside)});
  if (shrink < 1) {
    const double middle_x = window.xcorner + window.xside / 2;
    const double middle_y = window.ycorner + window.yside / 2;
    window.xside *= shrink;
    window.yside *= shrink;
    window.xcorner = middle_x - window.xside / 2;
    window.ycorner = middle_y - window.yside / 2;
  }
  window.xcorner = std::clamp(window.xcorner, -largest_corner_x, largest_corner_x);
  window.ycorner = std::clamp(window.ycorner, -largest_corner_y, largest_corner_y);
  return window;
}

// `window` with its sides times `factor`, the point under pixel (x, y)
// staying where it is.
engine::Window scaled_about(const engine::Window& window, double factor, int x, int y) {
  const double px = plane_x(window, x), py = plane_y(window, y);
  engine::Window scaled = window;
  scaled.xside = window.xside * factor;
  scaled.yside = window.yside * factor;
  scaled.xcorner = px - x * (scaled.xside / state.xres);
  scaled.ycorner = py - y * (scaled.yside / state.yres);
  return scaled;
}

// ---- The screens: the picture through the renderer, or frames --------------------

struct Screens {
  int pages = 1;  // that video memory holds
  int shown = 0;  // the one the display shows
  std::vector<uint8_t> frame;
};

// The window drawn as every picture is: through the renderer, which plays
// the tune at the end and stops after a column when a key comes.
void draw_through_renderer(Screens& screens, const engine::Window& window) {
  if (screens.shown != 0) {
    show_page(0);
    screens.shown = 0;
  }
  take_window(window);
  cls(background_color);
  renderer_of(state.choice)(window.xcorner, window.xside, window.ycorner, window.yside);
}

// One frame: the window computed whole, put into the screen not shown and
// shown from the next retrace on.
void show_frame(Screens& screens, const engine::Window& window) {
  screens.frame.resize(size_t(state.xres) * size_t(state.yres));
  engine::draw_picture_into(picture_of(window), screens.frame.data(), size_t(state.xres));
  const int page = screens.pages == 2 ? 1 - screens.shown : 0;
  if (page == screens.shown) pc::await_retrace();
  put_frame(screens.frame.data(), page);
  if (page != screens.shown) show_page(page);
  screens.shown = page;
  take_window(window);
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

struct Box {
  int left, top, width, height;
};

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
  explicit History(const engine::Window& first) : windows_{first} {}

  void add(const engine::Window& window) {
    windows_.resize(at_ + 1);
    windows_.push_back(window);
    if (windows_.size() > history_size) windows_.erase(windows_.begin());
    at_ = windows_.size() - 1;
  }
  bool back(engine::Window& window) { return go(-1, window); }
  bool forward(engine::Window& window) { return go(+1, window); }

 private:
  bool go(int step, engine::Window& window) {
    if ((step < 0 && at_ == 0) || (step > 0 && at_ + 1 >= windows_.size())) return false;
    at_ += size_t(step > 0 ? 1 : -1);
    window = windows_[at_];
    return true;
  }

  std::vector<engine::Window> windows_;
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

bool shift_held() { return (pc::bios_keyboardflags() & (pc::shift_left | pc::shift_right)) != 0; }

bool on_screen(int x, int y) { return x >= 0 && y >= 0 && x < state.xres && y < state.yres; }

// What the left or middle button is doing.
enum class Drag { none, box, pan };

}  // namespace

int explore_until_key() {
  Screens screens;
  screens.pages = frame_pages();
  History history(shown_window());
  Band band;
  Drag drag = Drag::none;
  int drag_button = pc::mouse_left;
  int drag_x = 0, drag_y = 0;   // where the drag began
  engine::Window drag_start{};  // the window then, for a pan
  engine::Window target = shown_window();
  engine::Zoom glide{target, target, glide_frames + 1, engine::Ease::out};
  int glide_frame = glide.frame_count;  // none going

  // What the mouse did before the picture was there is not for it.
  read_mouse();

  auto redraw = [&](const engine::Window& window) {
    band.erase();
    drag = Drag::none;
    glide_frame = glide.frame_count;
    draw_through_renderer(screens, window);
    target = window;
    // Clicks made while the picture was drawn are not meant for the new one.
    if (!pc::kbhit()) read_mouse();
  };

  for (;;) {
    if (pc::kbhit()) break;
    const bool gliding = glide_frame < glide.frame_count;
    if (!gliding) pc::await_key_or_mouse();
    if (pc::kbhit()) break;
    const News news = read_mouse();
    const int x = news.status.x, y = news.status.y;

    // Back and forward.
    engine::Window window;
    const bool back =
        news.presses[pc::mouse_right].count > 0 || news.presses[pc::mouse_back].count > 0;
    if (back && drag == Drag::none) {
      settle(screens);
      if (history.back(window)) redraw(window);
      continue;
    }
    if (news.presses[pc::mouse_forward].count > 0 && drag == Drag::none) {
      settle(screens);
      if (history.forward(window)) redraw(window);
      continue;
    }

    // A drag begins.
    const pc::MouseClicks& left = news.presses[pc::mouse_left];
    const pc::MouseClicks& middle = news.presses[pc::mouse_middle];
    if (drag == Drag::none && (left.count > 0 || middle.count > 0)) {
      const pc::MouseClicks& press = left.count > 0 ? left : middle;
      if (on_screen(press.x, press.y)) {
        settle(screens);
        glide_frame = glide.frame_count;
        drag_button = left.count > 0 ? pc::mouse_left : pc::mouse_middle;
        drag = drag_button == pc::mouse_middle || shift_held() ? Drag::pan : Drag::box;
        drag_x = press.x;
        drag_y = press.y;
        drag_start = shown_window();
      }
    }

    // A drag goes on, or ends.
    const pc::MouseClicks& release = news.releases[drag_button];
    const bool ended =
        drag != Drag::none && (release.count > 0 || (news.status.held & (1 << drag_button)) == 0);
    const int end_x = release.count > 0 ? release.x : x;
    const int end_y = release.count > 0 ? release.y : y;
    if (drag == Drag::box) {
      const Box box = box_between(drag_x, drag_y, std::clamp(end_x, 0, state.xres - 1),
                                  std::clamp(end_y, 0, state.yres - 1));
      const bool big_enough = box.width >= least_box_pixels && box.height >= least_box_pixels;
      if (!ended) {
        if (big_enough)
          band.draw(box);
        else
          band.erase();
        continue;
      }
      band.erase();
      drag = Drag::none;
      if (!big_enough) continue;
      const engine::Window shown = shown_window();
      const engine::Window boxed =
          within_limits({plane_x(shown, box.left), box.width * (shown.xside / state.xres),
                         plane_y(shown, box.top), box.height * (shown.yside / state.yres)});
      if (!resolved(boxed)) {
        beep();
        continue;
      }
      history.add(boxed);
      redraw(boxed);
      continue;
    }
    if (drag == Drag::pan) {
      // Off the screen the picture stays where the pointer left it.
      if (on_screen(end_x, end_y)) {
        engine::Window moved = drag_start;
        moved.xcorner = drag_start.xcorner - (end_x - drag_x) * (drag_start.xside / state.xres);
        moved.ycorner = drag_start.ycorner - (end_y - drag_y) * (drag_start.yside / state.yres);
        moved = within_limits(moved);
        const engine::Window shown = shown_window();
        if (moved.xcorner != shown.xcorner || moved.ycorner != shown.ycorner)
          show_frame(screens, moved);
      }
      if (ended) {
        drag = Drag::none;
        settle(screens);
        target = shown_window();
        history.add(target);
      }
      continue;
    }

    // The wheel: each notch moves the target, keeping the point of the
    // target under the pointer (so that where notches lead does not depend
    // on how far the glide has come); the glide follows.
    if (news.wheel != 0 && on_screen(x, y)) {
      engine::Window aim = target;
      for (int notch = 0; notch < std::abs(news.wheel); ++notch) {
        const engine::Window next = within_limits(
            scaled_about(aim, news.wheel > 0 ? notch_factor : 1 / notch_factor, x, y));
        if (!resolved(next)) {
          beep();
          break;
        }
        aim = next;
      }
      if (aim.xside != target.xside || aim.xcorner != target.xcorner ||
          aim.ycorner != target.ycorner) {
        target = aim;
        glide = engine::Zoom{shown_window(), target, glide_frames + 1, engine::Ease::out};
        glide_frame = 1;
      }
    }
    if (glide_frame < glide.frame_count) {
      show_frame(screens, engine::zoom_window(glide, glide_frame));
      if (++glide_frame == glide.frame_count) {
        settle(screens);
        history.add(target);
      }
    }
  }
  band.erase();
  settle(screens);
  return pc::getch();
}
