// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/private/display.h"

#include <algorithm>
#include <cmath>

namespace pc::sdl {
namespace {

constexpr int minimum_window_width = 320, minimum_window_height = 240;
// How long SDL's idea of the window's size may differ from the X server's
// before it is taken as wrong: a window manager carries out a fullscreen
// request or a resize within a frame or two.
constexpr auto size_mismatch_grace = std::chrono::milliseconds(500);
// Resize events this soon after a fullscreen change are its own.
constexpr auto fullscreen_settle = std::chrono::seconds(1);

}  // namespace

// Makes the window, then a renderer for it, and returns false as soon as either cannot be had;
// what was made by then is left to the destructor. SDL's video must already be on.
bool WindowDisplay::open(const WindowOptions& options) {
  scaling_ = options.scaling;
  const output::ScreenShape text = output::screen_shape(0, 0);
  // These values stand when SDL cannot tell the display's usable area, since the call's result is
  // not checked.
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const output::Rect size = output::first_window(usable.w, usable.h, text);
  window_ =
      SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                       size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  title_ = options.title;
  if (!window_) return false;
  // Recording both sizes here keeps resized() from taking the first size for the user's choice,
  // and suit() from refitting the window for the text screen it was made for.
  asked_ = {size.width, size.height};
  suited_ = {text.width, text.height};
  SDL_SetWindowMinimumSize(window_, minimum_window_width, minimum_window_height);
  if (options.icon) set_icon(*options.icon);
  // The demands are dropped step by step: first accelerated, in step with the display and able to
  // draw into textures, then only in step, then whatever SDL offers.
  renderer_ = SDL_CreateRenderer(
      window_, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) return false;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // One number has to bound both sides of the enlarged texture in the layout, so the smaller
    // limit counts.
    max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  }
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    refresh_hz_ = mode.refresh_rate;
  return true;
}

// The order matters: destroying a renderer frees its textures too, so they go before it, and the
// window it draws in goes last. SDL must still be running at this point.
WindowDisplay::~WindowDisplay() {
  if (cross_) SDL_FreeCursor(cross_);
  if (busy_) SDL_FreeCursor(busy_);
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (screen_) SDL_DestroyTexture(screen_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

// Leaves fullscreen by the way it was entered: SDL's own request is withdrawn, while a window that
// cover_screen() stretched gets back its border and the place and size saved in windowed_. These
// are saved before going fullscreen, as afterwards they would be the screen's.
void WindowDisplay::toggle_fullscreen(Clock::time_point now) {
  if (fullscreen_ == Fullscreen::off &&
      (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    fullscreen_ = Fullscreen::requested;  // made so by the window manager
  switch (fullscreen_) {
    case Fullscreen::off:
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      fullscreen_ = Fullscreen::requested;
      break;
    case Fullscreen::requested:
      SDL_SetWindowFullscreen(window_, 0);
      fullscreen_ = Fullscreen::off;
      break;
    case Fullscreen::covering:
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      resize(windowed_.w, windowed_.h);
      fullscreen_ = Fullscreen::off;
      break;
  }
  SDL_ShowCursor(fullscreen_ == Fullscreen::off ? SDL_ENABLE : SDL_DISABLE);
  // From here resized() ignores resize events for fullscreen_settle, and keep_real_size() counts a
  // new grace period, so that the change has time to take effect.
  fullscreen_changed_ = now;
  mismatch_since_.reset();
}

// Compares SDL's window size with the one real_window_size() reports, and acts only on a
// difference that lasts. One first seen at 0 ms is let pass at 499 ms and acted on at 500 ms; a
// single match in between starts the count again.
void WindowDisplay::keep_real_size(Clock::time_point now) {
  const std::optional<WindowSize> real = real_window_size(window_);
  if (!real) return;
  WindowSize believed{};
  SDL_GetWindowSize(window_, &believed.width, &believed.height);
  if (*real == believed) {
    mismatch_since_.reset();
    return;
  }
  if (!mismatch_since_) mismatch_since_ = now;
  if (now - *mismatch_since_ < size_mismatch_grace) return;
  mismatch_since_.reset();
  // The fullscreen request did not lead to matching sizes, so it is withdrawn and the window
  // covers the screen as a plain borderless one. In the other states SDL is told the real size
  // instead.
  if (fullscreen_ == Fullscreen::requested) {
    SDL_SetWindowFullscreen(window_, 0);
    cover_screen();
  } else {
    resize(real->width, real->height);
  }
}

// A size that resize() or open() did not ask for counts as the user's own, and from then on suit()
// no longer changes it.
void WindowDisplay::resized(int width, int height, Clock::time_point now) {
  if (fullscreen_ != Fullscreen::off || now - fullscreen_changed_ < fullscreen_settle) return;
  if (WindowSize{width, height} != asked_) user_sized_ = true;
}

// Fits the window to a new screen size, unless the user has sized it or it is fullscreen.
void WindowDisplay::suit(const output::ScreenShape& shape) {
  const WindowSize screen{shape.width, shape.height};
  if (screen == suited_) return;
  // Noted before the checks below, so a change of screen size is tried once, even if the window
  // then stays as it is.
  suited_ = screen;
  if (user_sized_ || fullscreen_ != Fullscreen::off) return;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &usable) != 0)
    return;
  // The window is fitted in real pixels but sized in window points. With 2 pixels to a point, a
  // usable width of 1000 points is offered as 2000 pixels, and a result of 1280 pixels becomes 640
  // points.
  const double ratio = pixels_per_point();
  const output::Rect size =
      output::first_window(int(usable.w * ratio), int(usable.h * ratio), shape);
  const int width = std::max(1, int(std::lround(size.width / ratio)));
  const int height = std::max(1, int(std::lround(size.height / ratio)));
  int x = 0, y = 0, old_width = 0, old_height = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &old_width, &old_height);
  if (width == old_width && height == old_height) return;
  // Keeps the window's centre where it was: from 640 to 800 wide at x = 100, x becomes 20. The
  // result is then held inside the usable area; if the window is larger than that, the left and
  // top edges win.
  x = std::max(usable.x, std::min(x + (old_width - width) / 2, usable.x + usable.w - width));
  y = std::max(usable.y, std::min(y + (old_height - height) / 2, usable.y + usable.h - height));
  resize(width, height);
  SDL_SetWindowPosition(window_, x, y);
}

// The null pointers and zero sizes make the next present() create the textures again, and upload()
// then draws the whole frame, as a new texture holds nothing.
void WindowDisplay::forget_textures() {
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (screen_) SDL_DestroyTexture(screen_);
  sharp_ = screen_ = nullptr;
  screen_width_ = screen_height_ = sharp_width_ = sharp_height_ = 0;
}

void WindowDisplay::present(const output::Frame& frame, output::BlinkPhase blink,
                            const output::FrameChanges& changes, bool everything) {
  const output::ScreenShape shape = frame.shape();
  // Without a picture in the texture nothing is shown, and shown_place_ and shown_shape_ go on
  // describing the last one presented.
  if (!upload(frame, shape, blink, changes, everything)) return;
  int output_width = 0, output_height = 0;
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  const output::Layout place =
      output::layout(output_width, output_height, shape, scaling_, targets_ ? max_texture_ : 0);
  const SDL_Rect destination{place.destination.x, place.destination.y, place.destination.width,
                             place.destination.height};
  const int sharp_width = shape.width * place.factor_x,
            sharp_height = shape.height * place.factor_y;

  // The back buffer's contents are not kept after a present, so all of it is cleared, which also
  // blackens the bars around the picture.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (scaling_ == output::Scaling::smooth ||
      (sharp_width == destination.w && sharp_height == destination.h)) {
    // Smoothly, or a whole multiple already: straight into place.
    SDL_RenderCopy(renderer_, screen_, nullptr, &destination);
  } else if (SDL_Texture* sharp = sharp_texture(sharp_width, sharp_height)) {
    // Two steps: the screen is enlarged by whole factors with nearest sampling, then scaled
    // smoothly into place. With factors of 4, 320 x 200 becomes 1280 x 800 and may then be
    // stretched to 1280 x 960. The target must be set back to null before the second copy, or it
    // would not reach the window.
    SDL_SetRenderTarget(renderer_, sharp);
    SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, sharp, nullptr, &destination);
  } else {
    // With no texture to draw into, nearest sampling goes straight to the destination, where some
    // source pixels may come out larger than others.
    SDL_RenderCopy(renderer_, screen_, nullptr, &destination);
  }
  SDL_RenderPresent(renderer_);
  shown_place_ = place;
  shown_shape_ = shape;
}

// Maps a window position to a pixel of the last screen presented, by way of output pixels. At 640
// points for 1280 pixels, x = 10 gives 21; in a 320-wide screen drawn 1280 wide from 0, that is
// column 5. Positions in the bars also return true, with a column or row outside the screen, so
// the caller must check the range.
bool WindowDisplay::pixel_at(int x, int y, int& column, int& row) const {
  int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  const output::Rect& to = shown_place_.destination;
  if (window_width <= 0 || window_height <= 0 || to.width <= 0 || to.height <= 0) return false;
  const double output_x = (x + 0.5) * output_width / window_width;
  const double output_y = (y + 0.5) * output_height / window_height;
  // Rounding down rather than towards zero makes a position just left of the picture column -1,
  // not 0.
  column = int(std::floor((output_x - to.x) * shown_shape_.width / to.width));
  row = int(std::floor((output_y - to.y) * shown_shape_.height / to.height));
  return true;
}

void WindowDisplay::show_pointer(Pointer pointer) {
  if (pointer == pointer_) return;
  pointer_ = pointer;
  if (pointer != Pointer::hidden) {
    const bool busy = pointer == Pointer::busy;
    // A reference to the member, so a cursor made on first use is kept for later and freed by the
    // destructor.
    SDL_Cursor*& cursor = busy ? busy_ : cross_;
    if (cursor == nullptr)
      cursor = SDL_CreateSystemCursor(busy ? SDL_SYSTEM_CURSOR_WAITARROW : SDL_SYSTEM_CURSOR_CROSSHAIR);
    if (cursor != nullptr) SDL_SetCursor(cursor);
  }
  SDL_ShowCursor(pointer != Pointer::hidden ? SDL_ENABLE : SDL_DISABLE);
}

void WindowDisplay::show_title(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
  write_utf8_title(window_, title_);
}

void WindowDisplay::set_icon(const WindowIcon& icon) {
  // The surface borrows the icon's pixels instead of copying them; SDL takes its own copy for the
  // window, so the surface can be freed at once.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(icon.argb), icon.size, icon.size, 32, icon.size * int(sizeof(uint32_t)),
      SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

void WindowDisplay::resize(int width, int height) {
  // Set before SDL is asked, so that the resize event this causes is not mistaken for the user's.
  asked_ = {width, height};
  SDL_SetWindowSize(window_, width, height);
}

void WindowDisplay::cover_screen() {
  SDL_Rect bounds;
  // The display's full bounds, not the usable area, so that panels are covered too. A negative
  // index, SDL's error, becomes the first display.
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) != 0) return;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  resize(bounds.w, bounds.h);
  fullscreen_ = Fullscreen::covering;
}

// 1280 output pixels across 640 window points give 2.0; an unknown size gives 1.0.
double WindowDisplay::pixels_per_point() const {
  int points = 0, pixels = 0, height = 0;
  SDL_GetWindowSize(window_, &points, &height);
  SDL_GetRendererOutputSize(renderer_, &pixels, &height);
  return points > 0 && pixels > 0 ? double(pixels) / points : 1.0;
}

// Brings screen_ up to date with the frame, redrawing only the changed rows where it can. False
// means that the texture could not be made or locked.
bool WindowDisplay::upload(const output::Frame& frame, const output::ScreenShape& shape,
                           output::BlinkPhase blink, const output::FrameChanges& changes,
                           bool everything) {
  if (!screen_ || screen_width_ != shape.width || screen_height_ != shape.height) {
    if (screen_) SDL_DestroyTexture(screen_);
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                shape.width, shape.height);
    if (!screen_) return false;
    SDL_SetTextureScaleMode(
        screen_, scaling_ == output::Scaling::smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
    screen_width_ = shape.width;
    screen_height_ = shape.height;
    stale_ = true;
  }
  const bool whole = everything || stale_ || changes.whole;
  // No changed rows: the texture is still right, and present() can show it again.
  if (!whole && changes.first_row >= changes.end_row) return true;
  const SDL_Rect rows{0, changes.first_row, shape.width, changes.end_row - changes.first_row};
  void* pixels = nullptr;
  int pitch_bytes = 0;
  // A locked area is for writing only and its old contents may be lost, so just the rows about to
  // be redrawn are locked. The pointer then refers to the first of them, not to the top of the
  // screen.
  if (SDL_LockTexture(screen_, whole ? nullptr : &rows, &pixels, &pitch_bytes) != 0) {
    stale_ = true;  // what changed is not in the texture: all of it next time
    return false;
  }
  // SDL gives the row length in bytes, while the drawing functions count 32-bit pixels.
  const int pitch = pitch_bytes / int(sizeof(uint32_t));
  if (whole)
    output::draw(frame, blink, static_cast<uint32_t*>(pixels), pitch);
  else
    output::draw_rows(frame, changes.first_row, changes.end_row, static_cast<uint32_t*>(pixels),
                      pitch);
  SDL_UnlockTexture(screen_);
  if (whole) stale_ = false;
  return true;
}

// Returns the texture for the enlarged screen, kept while its size stays the same, or nullptr if
// the renderer cannot draw into textures or has none to give. After a failure the next call tries
// again.
SDL_Texture* WindowDisplay::sharp_texture(int width, int height) {
  if (!targets_) return nullptr;
  if (sharp_ && sharp_width_ == width && sharp_height_ == height) return sharp_;
  if (sharp_) SDL_DestroyTexture(sharp_);
  sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, width,
                             height);
  sharp_width_ = sharp_ ? width : 0;
  sharp_height_ = sharp_ ? height : 0;
  if (sharp_) {
    SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(sharp_, SDL_BLENDMODE_NONE);
  }
  return sharp_;
}

}  // namespace pc::sdl
