// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the machine's display, on the main thread. A frame that
// changed is drawn into one streaming texture (only the changed rows while
// the mode and the DAC stay), which is scaled into the window as the chosen
// scaling says (platform/output/layout.h). Presentation waits for the
// display's refresh.
//
// Until the user resizes the window, each screen gets the window size that
// suits it. SDL's idea of the window's size is checked against the X
// server's: a fullscreen request that nothing carries out (no window
// manager) is answered by the window covering the screen itself, and a size
// that SDL got wrong is put right, so the picture is always drawn for the
// window as it really is.
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/output/layout.h"
#include "platform/output/picture.h"
#include "platform/sdl/window_options.h"
#include "platform/sdl/x11.h"

namespace pc::sdl {

using Clock = std::chrono::steady_clock;

class WindowDisplay {
 public:
  WindowDisplay() = default;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  // The window and its renderer; false when either cannot be had.
  bool open(const WindowOptions& options);

  ~WindowDisplay();

  void toggle_fullscreen(Clock::time_point now);

  // Puts SDL's idea of the window's size right once it has differed from
  // the X server's for a while. A fullscreen request that was not carried
  // out is replaced by covering the screen.
  void keep_real_size(Clock::time_point now);

  // The window was resized from outside: by the user, unless it is the size
  // asked for or a fullscreen change's own.
  void resized(int width, int height, Clock::time_point now);

  // A new screen gets the window size that suits it, as long as the user
  // has not chosen one, keeping the window's middle where it was.
  void suit(const output::ScreenShape& shape);

  void hide() { SDL_HideWindow(window_); }

  // The textures went with the graphics device; they are made again.
  void forget_textures();

  int refresh_hz() const { return refresh_hz_; }

  // Draws what changed into the screen texture (all of it when `everything`)
  // and shows it in the window.
  void present(const output::Frame& frame, output::BlinkPhase blink,
               const output::FrameChanges& changes, bool everything);

  // The pixel of the screen under point (x, y) of the window, in its points
  // (of the text screen's 640 x 400 too), beyond the screen's edges where the
  // point is off the picture; false where nothing is shown to map it through.
  bool pixel_at(int x, int y, int& column, int& row) const;

  // The pointer as the window shows it.
  enum class Pointer { hidden, cross, busy };
  void show_pointer(Pointer pointer);

  // The window's title, set only when it changes.
  void show_title(const std::string& title);

 private:
  enum class Fullscreen { off, requested, covering };
  static constexpr int fallback_refresh_hz = 60;

  void set_icon(const WindowIcon& icon);

  void resize(int width, int height);

  // What a fullscreen window is, done by the window itself.
  void cover_screen();

  // The renderer's pixels per window point: 1 but on scaled desktops.
  double pixels_per_point() const;

  // Draws the frame into the streaming texture, made again only when the
  // screen's size changes; only the changed rows when that is all.
  bool upload(const output::Frame& frame, const output::ScreenShape& shape,
              output::BlinkPhase blink, const output::FrameChanges& changes, bool everything);

  // The intermediate image, made again only when its size changes.
  SDL_Texture* sharp_texture(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Cursor* cross_ = nullptr;
  SDL_Cursor* busy_ = nullptr;
  Pointer pointer_ = Pointer::cross;  // SDL's own until the first is set
  std::string title_;
  output::Layout shown_place_{};       // where the last frame went, in output pixels
  output::ScreenShape shown_shape_{};  // and what it was
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* sharp_ = nullptr;
  int screen_width_ = 0, screen_height_ = 0, sharp_width_ = 0, sharp_height_ = 0;
  bool stale_ = true;  // the screen texture is behind the frame
  int max_texture_ = 0;
  bool targets_ = false;
  int refresh_hz_ = fallback_refresh_hz;
  output::Scaling scaling_ = output::Scaling::sharp;

  WindowSize asked_{};   // the size last asked for, in points
  WindowSize suited_{};  // the screen the window was last sized for
  bool user_sized_ = false;
  Fullscreen fullscreen_ = Fullscreen::off;
  SDL_Rect windowed_{};  // where the window was before it went fullscreen
  Clock::time_point fullscreen_changed_{};
  std::optional<Clock::time_point> mismatch_since_;
};

}  // namespace pc::sdl
