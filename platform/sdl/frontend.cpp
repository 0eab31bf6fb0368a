// The SDL2 front-end. The window, its events and the drawing run on the
// process's main thread, as SDL wants; the program runs on a thread of its
// own through pc::run, and the two meet at the machine (under its lock) and
// at the host below, whose waits the main thread ends by pressing keys or by
// the window being closed.
//
// Every frame the whole screen is drawn afresh from the machine into one
// streaming texture, enlarged by whole factors into a second texture with
// nearest-neighbour sampling, and that is scaled smoothly into the window
// (see layout.h). Presentation waits for the display's refresh.
#include "platform/sdl/frontend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/machine.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/speaker.h"
#include "platform/sdl/terminal.h"

namespace pc::sdl {

namespace {

// The name of the installed desktop entry (packaging/).
constexpr const char* desktop_id = "io.github.vortalis.Vortalis";
constexpr int audio_rate_hz = 48000;
constexpr int audio_buffer_samples = 512;
constexpr int fallback_refresh_hz = 60;
constexpr int minimum_window_width = 320, minimum_window_height = 240;
constexpr Uint32 idle_wait_ms = 50;

// ---- The host: what the program thread waits on ---------------------------

class WindowHost : public Host {
 public:
  explicit WindowHost(Machine& machine) : machine_(machine) {}

  // Program thread.
  void await_key() override {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return closed_ || machine_.key_waiting(); });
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
  void press(const KeyCodes& keys) {
    for (int i = 0; i < keys.count; ++i) machine_.press(keys.codes[i]);
    // Taking the lock orders the presses before a waiter's next look.
    { std::lock_guard guard(lock_); }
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
  std::atomic<int> tone_hz_{0};
};

// ---- Sound -----------------------------------------------------------------

struct Sound {
  explicit Sound(WindowHost& owner) : host(&owner) {}
  WindowHost* host;
  std::optional<Speaker> speaker;
  SDL_AudioDeviceID device = 0;

  static void callback(void* userdata, Uint8* stream, int bytes) {
    auto* sound = static_cast<Sound*>(userdata);
    sound->speaker->fill(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)),
                         sound->host->tone_hz());
  }

  // Without an audio device the machine runs silent.
  void open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = audio_rate_hz;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = audio_buffer_samples;
    wanted.callback = &Sound::callback;
    wanted.userdata = this;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) return;
    speaker.emplace(got.freq);
    SDL_PauseAudioDevice(device, 0);
  }
  void close() {
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
  }
};

// ---- The window ------------------------------------------------------------

class Display {
 public:
  bool open(const char* title) {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    Rect size = initial_window(usable.w, usable.h);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, minimum_window_width, minimum_window_height);
    renderer_ = SDL_CreateRenderer(window_, -1,
                                   SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                       SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
      targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) refresh_hz_ = mode.refresh_rate;
    return true;
  }

  ~Display() {
    if (sharp_) SDL_DestroyTexture(sharp_);
    if (screen_) SDL_DestroyTexture(screen_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  void toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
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

  void present(const Frame& frame, BlinkPhase blink) {
    const ScreenShape shape = frame.shape();
    if (!upload(frame, shape, blink)) return;
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const Layout place = layout(output_width, output_height, shape, targets_ ? max_texture_ : 0);
    const SDL_Rect destination{place.destination.x, place.destination.y, place.destination.width,
                               place.destination.height};
    const int sharp_width = shape.width * place.factor_x, sharp_height = shape.height * place.factor_y;

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (sharp_width == destination.w && sharp_height == destination.h) {
      // A whole multiple already: nearest-neighbour straight into place.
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
  }

 private:
  // Draws the frame into the streaming texture, made again only when the
  // screen's size changes.
  bool upload(const Frame& frame, const ScreenShape& shape, BlinkPhase blink) {
    if (!screen_ || screen_width_ != shape.width || screen_height_ != shape.height) {
      if (screen_) SDL_DestroyTexture(screen_);
      screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  shape.width, shape.height);
      if (!screen_) return false;
      SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
      SDL_SetTextureBlendMode(screen_, SDL_BLENDMODE_NONE);
      screen_width_ = shape.width;
      screen_height_ = shape.height;
    }
    void* pixels = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch_bytes) != 0) return false;
    draw(frame, blink, static_cast<uint32_t*>(pixels), pitch_bytes / int(sizeof(uint32_t)));
    SDL_UnlockTexture(screen_);
    return true;
  }

  // The intermediate image, made again only when its size changes.
  SDL_Texture* sharp_texture(int width, int height) {
    if (!targets_) return nullptr;
    if (sharp_ && sharp_width_ == width && sharp_height_ == height) return sharp_;
    if (sharp_) SDL_DestroyTexture(sharp_);
    sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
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
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* sharp_ = nullptr;
  int screen_width_ = 0, screen_height_ = 0, sharp_width_ = 0, sharp_height_ = 0;
  int max_texture_ = 0;
  bool targets_ = false;
  int refresh_hz_ = fallback_refresh_hz;
};

}  // namespace

int run(const char* title, const std::function<int()>& program) {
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
    SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fputs("vortalis: no display found; run it on a desktop, or under xvfb-run for testing\n", stderr);
    return 1;
  }
  auto display = std::make_unique<Display>();
  if (!display->open(title)) {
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

  const Uint32 program_ended = SDL_RegisterEvents(1);
  std::atomic<bool> finished{false};
  int status = 0;
  std::thread runner([&] {
    status = pc::run(machine, host, program);
    finished.store(true);
    SDL_Event wake{};
    wake.type = program_ended;
    SDL_PushEvent(&wake);
  });

  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  const auto refresh_interval = std::chrono::microseconds(1'000'000 / display->refresh_hz());
  Frame frame, shown;
  BlinkPhase shown_blink{};
  bool redraw = true;
  bool closed = false;
  while (!finished.load()) {
    SDL_Event event;
    bool have_event = closed ? SDL_WaitEventTimeout(&event, idle_wait_ms) : SDL_PollEvent(&event);
    for (; have_event; have_event = SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
          if (!closed) {
            closed = true;
            display->hide();
            host.close();
          }
          break;
        case SDL_KEYDOWN: {
          KeyCodes keys = translate_key(event.key.keysym.sym, event.key.keysym.mod);
          if (keys.action == KeyCodes::Action::toggle_fullscreen && !event.key.repeat)
            display->toggle_fullscreen();
          else if (keys.action == KeyCodes::Action::press && !closed)
            host.press(keys);
          break;
        }
        case SDL_TEXTINPUT:
          if (uint8_t code = translate_text(event.text.text); code != 0 && !closed)
            host.press({KeyCodes::Action::press, {code, 0}, 1});
          break;
        case SDL_WINDOWEVENT:
        case SDL_RENDER_TARGETS_RESET:
          redraw = true;
          break;
        case SDL_RENDER_DEVICE_RESET:
          display->forget_textures();
          redraw = true;
          break;
        default:
          break;
      }
    }
    if (closed || finished.load()) continue;

    // A frame that would show what is already shown is not drawn again.
    const auto frame_start = Clock::now();
    capture(machine, frame);
    const auto elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(frame_start - started).count();
    const BlinkPhase blink = blink_phase(elapsed_ms);
    if (redraw || !same_picture(frame, blink, shown, shown_blink)) {
      display->present(frame, blink);
      std::swap(frame, shown);
      shown_blink = blink;
      redraw = false;
    }
    // Where presentation does not wait for the refresh (some drivers and
    // virtual displays, or nothing presented), wait here instead.
    const auto spent = Clock::now() - frame_start;
    if (spent < refresh_interval / 2) std::this_thread::sleep_for(refresh_interval - spent);
  }
  runner.join();

  sound.close();
  display.reset();
  SDL_Quit();
  const std::string farewell = text_screen_utf8(machine);
  std::fwrite(farewell.data(), 1, farewell.size(), stdout);
  std::fflush(stdout);
  return status;
}

}  // namespace pc::sdl
