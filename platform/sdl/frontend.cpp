// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 front-end. The window, its events and the drawing run on the
// process's main thread, as SDL wants; the program runs on a thread of its
// own through pc::run, and the two meet at the machine (under its lock) and
// at the host below, whose waits the main thread ends by pressing keys or by
// the window being closed. The main thread's loop takes every waiting event
// (one small handler for each kind), then shows a frame.
//
// Each frame takes from the machine only what may have changed (see
// picture.h) and, when something did, draws it into one streaming texture
// (only the changed rows while the mode and the DAC stay), which is scaled
// into the window as the chosen scaling says (see layout.h). Presentation
// waits for the display's refresh.
//
// Until the user resizes the window, each screen gets the window size that
// suits it. SDL's idea of the window's size is checked against the X
// server's: a fullscreen request that nothing carries out (no window
// manager) is answered by the window covering the screen itself, and a size
// that SDL got wrong is put right, so the picture is always drawn for the
// window as it really is.
#include "platform/sdl/frontend.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/machine.h"
#include "platform/output/layout.h"
#include "platform/output/picture.h"
#include "platform/output/speaker.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/x11.h"

namespace pc::sdl {

namespace {

// The name of the installed desktop entry (packaging/).
constexpr const char* desktop_id = "io.github.vortalis.Vortalis";
constexpr int audio_rate_hz = 48000;
constexpr int audio_buffer_samples = 512;
constexpr int fallback_refresh_hz = 60;
constexpr int minimum_window_width = 320, minimum_window_height = 240;
constexpr Uint32 idle_wait_ms = 50;
// How long SDL's idea of the window's size may differ from the X server's
// before it is taken as wrong: a window manager carries out a fullscreen
// request or a resize within a frame or two.
constexpr auto size_mismatch_grace = std::chrono::milliseconds(500);
// Resize events this soon after a fullscreen change are its own.
constexpr auto fullscreen_settle = std::chrono::seconds(1);

using Clock = std::chrono::steady_clock;

// ---- The host: what the program thread waits on ----------------------------

class WindowHost : public Host {
 public:
  explicit WindowHost(Machine& machine) : machine_(machine) {}

  // Program thread.
  void await_key() override {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return closed_ || machine_.key_waiting(); });
    leave_if_closed(guard);
  }
  void await_input() override {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return closed_ || machine_.key_waiting() || machine_.mouse_news(); });
    leave_if_closed(guard);
  }
  // The next frame the window shows is the display's next retrace.
  void retrace() override {
    std::unique_lock guard(lock_);
    const uint64_t now = frames_;
    wake_.wait(guard, [&] { return closed_ || frames_ != now; });
    leave_if_closed(guard);
  }
  void key_test() override {
    std::unique_lock guard(lock_);
    leave_if_closed(guard);
  }
  void pause(int milliseconds) override {
    std::unique_lock guard(lock_);
    wake_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return closed_; });
    leave_if_closed(guard);
  }
  void tone(int frequency_hz) override { tone_hz_.store(frequency_hz, std::memory_order_relaxed); }
  void bell() override { pause(bell_ms); }

  // Main thread.
  void press(const KeyPress& keys) {
    machine_.press(keys);
    woken();
  }
  // The mouse driver has news (the machine has it already).
  void mouse_changed() { woken(); }
  // A frame of the window has gone by.
  void frame_shown() {
    {
      std::lock_guard guard(lock_);
      ++frames_;
    }
    wake_.notify_all();
  }
  void close() {
    {
      std::lock_guard guard(lock_);
      closed_ = true;
    }
    wake_.notify_all();
  }

  // Audio thread.
  int tone_hz() const { return tone_hz_.load(std::memory_order_relaxed); }

 private:
  void woken() {
    // Taking the lock orders the machine's change before a waiter's next look.
    { std::lock_guard guard(lock_); }
    wake_.notify_all();
  }

  // The window was closed: the program ends here, with status 0.
  void leave_if_closed(std::unique_lock<std::mutex>& guard) {
    if (!closed_) return;
    guard.unlock();
    pc::exit(0);
  }

  Machine& machine_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool closed_ = false;
  uint64_t frames_ = 0;
  std::atomic<int> tone_hz_{0};
};

// ---- The mouse -------------------------------------------------------------

// SDL's buttons 1 to 5 as the mouse driver's.
constexpr int driver_buttons[] = {mouse_left, mouse_middle, mouse_right, mouse_back, mouse_forward};

// A turn of the wheel, in SDL's notches (a touchpad gives parts of one):
// whole notches for the driver, the parts kept for the next turn.
int whole_notches(const SDL_MouseWheelEvent& wheel, float& parts) {
  const float sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  parts += sign * wheel.preciseY;
  const int notches = int(parts);
  parts -= float(notches);
  return notches;
}

// ---- Sound -----------------------------------------------------------------

struct Sound {
  explicit Sound(WindowHost& owner) : host(&owner) {}
  WindowHost* host;
  std::optional<output::Speaker> speaker;
  SDL_AudioDeviceID device = 0;

  static void callback(void* userdata, Uint8* stream, int bytes) {
    auto* sound = static_cast<Sound*>(userdata);
    sound->speaker->fill(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)),
                         sound->host->tone_hz());
  }

  // Without an audio device the machine runs silent, and says so once: the
  // sound library's own complaints on the way are kept off the terminal.
  void open() {
    bool opened;
    {
      QuietStandardError quiet;
      opened = open_device();
    }
    if (!opened) std::fputs("vortalis: no sound device; running without sound\n", stderr);
  }
  void close() {
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
  }

 private:
  // Standard error goes to /dev/null while it lives.
  struct QuietStandardError {
    QuietStandardError() {
      std::fflush(stderr);
      saved = dup(STDERR_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
      if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
      std::fflush(stderr);
      if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        ::close(saved);
      }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
    int saved;
  };

  bool open_device() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = audio_rate_hz;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = audio_buffer_samples;
    wanted.callback = &Sound::callback;
    wanted.userdata = this;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) return false;
    speaker.emplace(got.freq);
    SDL_PauseAudioDevice(device, 0);
    return true;
  }
};

// ---- The window ------------------------------------------------------------

class Display {
 public:
  bool open(const WindowOptions& options) {
    scaling_ = options.scaling;
    const output::ScreenShape text = output::screen_shape(0, 0);
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const output::Rect size = output::first_window(usable.w, usable.h, text);
    window_ =
        SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                         size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    asked_ = {size.width, size.height};
    suited_ = {text.width, text.height};
    SDL_SetWindowMinimumSize(window_, minimum_window_width, minimum_window_height);
    if (options.icon) set_icon(*options.icon);
    renderer_ = SDL_CreateRenderer(
        window_, -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
      targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
      refresh_hz_ = mode.refresh_rate;
    return true;
  }

  ~Display() {
    if (cross_) SDL_FreeCursor(cross_);
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (screen_) SDL_DestroyTexture(screen_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  void toggle_fullscreen(Clock::time_point now) {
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
    fullscreen_changed_ = now;
    mismatch_since_.reset();
  }

  // Puts SDL's idea of the window's size right once it has differed from
  // the X server's for a while. A fullscreen request that was not carried
  // out is replaced by covering the screen.
  void keep_real_size(Clock::time_point now) {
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
    if (fullscreen_ == Fullscreen::requested) {
      SDL_SetWindowFullscreen(window_, 0);
      cover_screen();
    } else {
      resize(real->width, real->height);
    }
  }

  // The window was resized from outside: by the user, unless it is the size
  // asked for or a fullscreen change's own.
  void resized(int width, int height, Clock::time_point now) {
    if (fullscreen_ != Fullscreen::off || now - fullscreen_changed_ < fullscreen_settle) return;
    if (WindowSize{width, height} != asked_) user_sized_ = true;
  }

  // A new screen gets the window size that suits it, as long as the user
  // has not chosen one, keeping the window's middle where it was.
  void suit(const output::ScreenShape& shape) {
    const WindowSize screen{shape.width, shape.height};
    if (screen == suited_) return;
    suited_ = screen;
    if (user_sized_ || fullscreen_ != Fullscreen::off) return;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &usable) != 0)
      return;
    const double ratio = pixels_per_point();
    const output::Rect size =
        output::first_window(int(usable.w * ratio), int(usable.h * ratio), shape);
    const int width = std::max(1, int(std::lround(size.width / ratio)));
    const int height = std::max(1, int(std::lround(size.height / ratio)));
    int x = 0, y = 0, old_width = 0, old_height = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &old_width, &old_height);
    if (width == old_width && height == old_height) return;
    x = std::max(usable.x, std::min(x + (old_width - width) / 2, usable.x + usable.w - width));
    y = std::max(usable.y, std::min(y + (old_height - height) / 2, usable.y + usable.h - height));
    resize(width, height);
    SDL_SetWindowPosition(window_, x, y);
  }

  void hide() { SDL_HideWindow(window_); }

  // The textures went with the graphics device; they are made again.
  void forget_textures() {
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (screen_) SDL_DestroyTexture(screen_);
    sharp_ = screen_ = nullptr;
    screen_width_ = screen_height_ = sharp_width_ = sharp_height_ = 0;
  }

  int refresh_hz() const { return refresh_hz_; }

  // Draws what changed into the screen texture (all of it when `everything`)
  // and shows it in the window.
  void present(const output::Frame& frame, output::BlinkPhase blink,
               const output::FrameChanges& changes, bool everything) {
    const output::ScreenShape shape = frame.shape();
    if (!upload(frame, shape, blink, changes, everything)) return;
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const output::Layout place =
        output::layout(output_width, output_height, shape, scaling_, targets_ ? max_texture_ : 0);
    const SDL_Rect destination{place.destination.x, place.destination.y, place.destination.width,
                               place.destination.height};
    const int sharp_width = shape.width * place.factor_x,
              sharp_height = shape.height * place.factor_y;

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (scaling_ == output::Scaling::smooth ||
        (sharp_width == destination.w && sharp_height == destination.h)) {
      // Smoothly, or a whole multiple already: straight into place.
      SDL_RenderCopy(renderer_, screen_, nullptr, &destination);
    } else if (SDL_Texture* sharp = sharp_texture(sharp_width, sharp_height)) {
      SDL_SetRenderTarget(renderer_, sharp);
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, sharp, nullptr, &destination);
    } else {
      SDL_RenderCopy(renderer_, screen_, nullptr, &destination);
    }
    SDL_RenderPresent(renderer_);
    shown_place_ = place;
    shown_shape_ = shape;
  }

  // The pixel of the screen under point (x, y) of the window, in its points
  // (of the text screen's 640 x 400 too), beyond the screen's edges where the
  // point is off the picture; false where nothing is shown to map it through.
  bool pixel_at(int x, int y, int& column, int& row) const {
    int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
    SDL_GetWindowSize(window_, &window_width, &window_height);
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const output::Rect& to = shown_place_.destination;
    if (window_width <= 0 || window_height <= 0 || to.width <= 0 || to.height <= 0) return false;
    const double output_x = (x + 0.5) * output_width / window_width;
    const double output_y = (y + 0.5) * output_height / window_height;
    column = int(std::floor((output_x - to.x) * shown_shape_.width / to.width));
    row = int(std::floor((output_y - to.y) * shown_shape_.height / to.height));
    return true;
  }

  // The pointer: a cross over a picture, nothing elsewhere.
  void show_pointer(bool over_picture) {
    if (over_picture == pointer_shown_) return;
    pointer_shown_ = over_picture;
    if (over_picture) {
      if (cross_ == nullptr) cross_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
      if (cross_ != nullptr) SDL_SetCursor(cross_);
    }
    SDL_ShowCursor(over_picture ? SDL_ENABLE : SDL_DISABLE);
  }

 private:
  enum class Fullscreen { off, requested, covering };

  void set_icon(const WindowIcon& icon) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.argb), icon.size, icon.size, 32,
        icon.size * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }

  void resize(int width, int height) {
    asked_ = {width, height};
    SDL_SetWindowSize(window_, width, height);
  }

  // What a fullscreen window is, done by the window itself.
  void cover_screen() {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) != 0) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    resize(bounds.w, bounds.h);
    fullscreen_ = Fullscreen::covering;
  }

  // The renderer's pixels per window point: 1 but on scaled desktops.
  double pixels_per_point() const {
    int points = 0, pixels = 0, height = 0;
    SDL_GetWindowSize(window_, &points, &height);
    SDL_GetRendererOutputSize(renderer_, &pixels, &height);
    return points > 0 && pixels > 0 ? double(pixels) / points : 1.0;
  }

  // Draws the frame into the streaming texture, made again only when the
  // screen's size changes; only the changed rows when that is all.
  bool upload(const output::Frame& frame, const output::ScreenShape& shape,
              output::BlinkPhase blink, const output::FrameChanges& changes, bool everything) {
    if (!screen_ || screen_width_ != shape.width || screen_height_ != shape.height) {
      if (screen_) SDL_DestroyTexture(screen_);
      screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  shape.width, shape.height);
      if (!screen_) return false;
      SDL_SetTextureScaleMode(screen_, scaling_ == output::Scaling::smooth ? SDL_ScaleModeLinear
                                                                           : SDL_ScaleModeNearest);
      SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
      screen_width_ = shape.width;
      screen_height_ = shape.height;
      stale_ = true;
    }
    const bool whole = everything || stale_ || changes.whole;
    if (!whole && changes.first_row >= changes.end_row) return true;
    const SDL_Rect rows{0, changes.first_row, shape.width, changes.end_row - changes.first_row};
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(screen_, whole ? nullptr : &rows, &pixels, &pitch_bytes) != 0) {
      stale_ = true;  // what changed is not in the texture: all of it next time
      return false;
    }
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

  // The intermediate image, made again only when its size changes.
  SDL_Texture* sharp_texture(int width, int height) {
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

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Cursor* cross_ = nullptr;
  bool pointer_shown_ = true;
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

// ---- Start-up and the program's thread -------------------------------------

// SDL with the window's hints and its video on; false, having said so,
// where there is no display.
bool start_video(const char* title) {
  SDL_SetHint(SDL_HINT_APP_NAME, title);
  // The window's class is the desktop entry's name, so that desktops show
  // the installed icon and name for it.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", desktop_id, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", desktop_id, 0);
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Only a real display will do: left to itself SDL settles for its
  // offscreen driver and runs with no window to see. Wayland is not tried
  // without a runtime directory, where it cannot connect and says so.
  if (!SDL_getenv("SDL_VIDEODRIVER"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                SDL_getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fputs("vortalis: no display found; run it on a desktop, or under xvfb-run for testing\n",
               stderr);
    return false;
  }
  pass_over_vanished_window_errors();
  return true;
}

// The program on a thread of its own. Its end is an event, which wakes the
// main thread where it waits for events.
class ProgramThread {
 public:
  ProgramThread(Machine& machine, Host& host, const std::function<int()>& program)
      : ended_event_(SDL_RegisterEvents(1)), thread_([this, &machine, &host, &program] {
          status_ = pc::run(machine, host, program);
          finished_.store(true);
          SDL_Event ended{};
          ended.type = ended_event_;
          SDL_PushEvent(&ended);
        }) {}
  ~ProgramThread() {
    if (thread_.joinable()) thread_.join();
  }
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  bool finished() const { return finished_.load(); }
  // Waits for the end; the program's exit status.
  int join() {
    thread_.join();
    return status_;
  }

 private:
  const Uint32 ended_event_;
  std::atomic<bool> finished_{false};
  int status_ = 0;
  std::thread thread_;  // last: it starts once the rest is there
};

// ---- The main thread: events in, frames out --------------------------------

class WindowLoop {
 public:
  WindowLoop(Display& display, Machine& machine, WindowHost& host)
      : display_(display),
        machine_(machine),
        host_(host),
        started_(Clock::now()),
        refresh_interval_(std::chrono::microseconds(1'000'000 / display.refresh_hz())) {}

  bool closed() const { return closed_; }

  // Handles every event that is waiting; once the window is closed, waits a
  // little for one first, as nothing is drawn any more.
  void take_events() {
    SDL_Event event;
    bool have_event = closed_ ? SDL_WaitEventTimeout(&event, idle_wait_ms) : SDL_PollEvent(&event);
    for (; have_event; have_event = SDL_PollEvent(&event)) handle(event);
  }

  // Shows the machine's screen, unless that would show what is already
  // shown, and tells the program that a frame has gone by; then waits out
  // the rest of the display's refresh where presentation did not.
  void show_frame() {
    const auto frame_start = Clock::now();
    display_.keep_real_size(frame_start);
    const output::FrameChanges changes = output::capture(machine_, frame_);
    display_.suit(frame_.shape());
    const auto elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(frame_start - started_).count();
    const output::BlinkPhase blink = output::visible_blink(frame_, output::blink_phase(elapsed_ms));
    if (redraw_ || changes.any() || blink != shown_blink_) {
      display_.present(frame_, blink, changes, redraw_ || blink != shown_blink_);
      shown_blink_ = blink;
      redraw_ = false;
    }
    if (frame_.width != shown_width_ || frame_.height != shown_height_) {
      shown_width_ = frame_.width;
      shown_height_ = frame_.height;
      new_screen_under_pointer();
    }
    host_.frame_shown();
    // Where presentation does not wait for the refresh (some drivers and
    // virtual displays, or nothing presented), wait here instead.
    const auto spent = Clock::now() - frame_start;
    if (spent < refresh_interval_ / 2) std::this_thread::sleep_for(refresh_interval_ - spent);
  }

 private:
  void handle(const SDL_Event& event) {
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
          machine_.mouse_wheel_turned(notches);
          host_.mouse_changed();
        }
        break;
      case SDL_WINDOWEVENT:
        window_event(event.window);
        break;
      case SDL_RENDER_DEVICE_RESET:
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

  // The window is closed: it goes at once, and the program ends at its next
  // wait.
  void close() {
    if (closed_) return;
    closed_ = true;
    display_.hide();
    host_.close();
  }

  void key(const SDL_KeyboardEvent& event) {
    machine_.shift_held((event.keysym.mod & KMOD_SHIFT) != 0);
    if (event.type != SDL_KEYDOWN) return;
    const KeyPress keys = translate_key(event.keysym.sym, event.keysym.mod);
    if (keys.action == KeyPress::Action::toggle_fullscreen && !event.repeat)
      display_.toggle_fullscreen(Clock::now());
    else if (keys.action == KeyPress::Action::press && !closed_)
      host_.press(keys);
  }

  void mouse_button(const SDL_MouseButtonEvent& event) {
    if (event.button < 1 || event.button > 5 || closed_) return;
    point_at(event.x, event.y);
    machine_.mouse_button(driver_buttons[event.button - 1], event.type == SDL_MOUSEBUTTONDOWN);
    host_.mouse_changed();
  }

  void window_event(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_LEAVE) {
      machine_.mouse_away();
      display_.show_pointer(false);
      host_.mouse_changed();
    }
    if (event.event == SDL_WINDOWEVENT_RESIZED)
      display_.resized(event.data1, event.data2, Clock::now());
    redraw_ = true;
  }

  // The mouse to the driver: the pixel under the pointer, Shift as held.
  // The pointer shows where it is over a pixel of a picture.
  void point_at(int x, int y) {
    int column = 0, row = 0;
    bool over = false;
    if (display_.pixel_at(x, y, column, row))
      over = machine_.mouse_moved(column, row);
    else
      machine_.mouse_away();
    machine_.shift_held((SDL_GetModState() & KMOD_SHIFT) != 0);
    display_.show_pointer(over && output::shows_cross_pointer(frame_));
  }

  // A new screen under a pointer that stays where it is: it points at a
  // pixel of the new screen, or at none.
  void new_screen_under_pointer() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() != nullptr) point_at(x, y);
    if (!output::shows_cross_pointer(frame_)) display_.show_pointer(false);
    host_.mouse_changed();
  }

  Display& display_;
  Machine& machine_;
  WindowHost& host_;
  const Clock::time_point started_;
  const std::chrono::microseconds refresh_interval_;
  bool closed_ = false;
  bool redraw_ = true;  // all of the screen, at the next frame
  output::Frame frame_;
  output::BlinkPhase shown_blink_{};
  int shown_width_ = -1, shown_height_ = -1;
  float wheel_parts_ = 0;
};

// ---- Shut-down -------------------------------------------------------------

// The text screen's last contents, in the terminal the window came from.
void print_farewell(const Machine& machine) {
  const std::string farewell = text_screen_utf8(machine);
  std::fwrite(farewell.data(), 1, farewell.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int run(const WindowOptions& options, const std::function<int()>& program) {
  if (!start_video(options.title)) return 1;
  auto display = std::make_unique<Display>();
  if (!display->open(options)) {
    std::fprintf(stderr, "vortalis: cannot open a window (%s)\n", SDL_GetError());
    display.reset();
    SDL_Quit();
    return 1;
  }
  Machine machine;
  WindowHost host(machine);
  Sound sound(host);
  sound.open();
  SDL_StartTextInput();

  int status = 0;
  {
    ProgramThread program_thread(machine, host, program);
    WindowLoop loop(*display, machine, host);
    while (!program_thread.finished()) {
      loop.take_events();
      if (!loop.closed() && !program_thread.finished()) loop.show_frame();
    }
    status = program_thread.join();
  }

  sound.close();
  display.reset();
  SDL_Quit();
  print_farewell(machine);
  return status;
}

}  // namespace pc::sdl
