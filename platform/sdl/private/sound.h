// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker through SDL's audio: the device's callback, on the audio
// thread, fills each buffer with the tone that the host holds.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/output/speaker.h"
#include "platform/sdl/private/host.h"

namespace pc::sdl {

class Sound {
 public:
  explicit Sound(WindowHost& host) : host_(&host) {}
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Without an audio device the machine runs silent, and says so once: the
  // sound library's own complaints on the way are kept off the terminal.
  void open();
  void close();

 private:
  static void callback(void* userdata, Uint8* stream, int bytes);
  bool open_device();

  WindowHost* host_;
  std::optional<output::Speaker> speaker_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace pc::sdl
