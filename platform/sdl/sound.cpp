// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/private/sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace pc::sdl {
namespace {

// Plays the host's tone through one mono float device. Opening happens with standard error
// diverted; the device starts paused and is set running only once the speaker has been made for
// the rate it got. From then on SDL's audio thread calls back for each buffer and reads the host's
// frequency at that moment, so a change of tone is heard from the next buffer on.
constexpr int audio_rate_hz = 48000;
constexpr int audio_buffer_samples = 512;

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

}  // namespace

void Sound::callback(void* userdata, Uint8* stream, int bytes) {
  auto* sound = static_cast<Sound*>(userdata);
  sound->speaker_->fill(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)),
                        sound->host_->tone_hz());
}

void Sound::open() {
  bool opened;
  {
    QuietStandardError quiet;
    opened = open_device();
  }
  // Printed after the inner scope has put standard error back; inside it the line would go to
  // /dev/null.
  if (!opened) std::fputs("vortalis: no sound device; running without sound\n", stderr);
}

void Sound::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

bool Sound::open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{}, got{};
  wanted.freq = audio_rate_hz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = audio_buffer_samples;
  wanted.callback = &Sound::callback;
  wanted.userdata = this;
  // Only the rate may differ from the request, so the callback can count on mono floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return false;
  speaker_.emplace(got.freq);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

}  // namespace pc::sdl
