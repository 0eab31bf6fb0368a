// Key translation. The keypad's cursor keys work with Num Lock off, as on a
// PC; with it on, its digits arrive as text input instead.
#include "platform/sdl/keys.h"

#include "platform/machine.h"

namespace pc::sdl {

namespace {

constexpr uint8_t enter = 13, tab = 9, escape = 27, backspace = 8;

KeyCodes press(uint8_t code) { return {KeyCodes::Action::press, {code, 0}, 1}; }
KeyCodes extended(uint8_t scan_code) { return {KeyCodes::Action::press, {0, scan_code}, 2}; }

struct ExtendedKey {
  SDL_Keycode key;
  uint8_t scan_code;
};

// clang-format off
constexpr ExtendedKey extended_keys[] = {
  // key             scan code
  {SDLK_F1,          scan::f1},
  {SDLK_F2,          scan::f2},
  {SDLK_F3,          scan::f3},
  {SDLK_F4,          scan::f4},
  {SDLK_F5,          scan::f5},
  {SDLK_F6,          scan::f6},
  {SDLK_F7,          scan::f7},
  {SDLK_F8,          scan::f8},
  {SDLK_F9,          scan::f9},
  {SDLK_F10,         scan::f10},
  {SDLK_F11,         scan::f11},
  {SDLK_F12,         scan::f12},
  {SDLK_UP,          scan::up},
  {SDLK_DOWN,        scan::down},
  {SDLK_LEFT,        scan::left},
  {SDLK_RIGHT,       scan::right},
  {SDLK_HOME,        scan::home},
  {SDLK_END,         scan::end},
  {SDLK_PAGEUP,      scan::page_up},
  {SDLK_PAGEDOWN,    scan::page_down},
  {SDLK_INSERT,      scan::insert},
  {SDLK_DELETE,      scan::del},
};

// The keypad with Num Lock off.
constexpr ExtendedKey keypad_keys[] = {
  // key             scan code
  {SDLK_KP_8,        scan::up},
  {SDLK_KP_2,        scan::down},
  {SDLK_KP_4,        scan::left},
  {SDLK_KP_6,        scan::right},
  {SDLK_KP_7,        scan::home},
  {SDLK_KP_1,        scan::end},
  {SDLK_KP_9,        scan::page_up},
  {SDLK_KP_3,        scan::page_down},
  {SDLK_KP_0,        scan::insert},
  {SDLK_KP_PERIOD,   scan::del},
};
// clang-format on

}  // namespace

KeyCodes translate_key(SDL_Keycode key, uint16_t modifiers) {
  const bool enter_key = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  if (enter_key && (modifiers & KMOD_ALT)) return {KeyCodes::Action::toggle_fullscreen, {0, 0}, 0};
  if (enter_key) return press(enter);
  if (key == SDLK_TAB) return press(tab);
  if (key == SDLK_ESCAPE) return press(escape);
  if (key == SDLK_BACKSPACE) return press(backspace);
  for (const ExtendedKey& e : extended_keys)
    if (e.key == key) return extended(e.scan_code);
  if (!(modifiers & KMOD_NUM))
    for (const ExtendedKey& e : keypad_keys)
      if (e.key == key) return extended(e.scan_code);
  return {};
}

uint8_t translate_text(std::string_view utf8) {
  constexpr unsigned char first_printable = 0x20, last_printable = 0x7E;
  if (utf8.size() != 1) return 0;
  const auto c = static_cast<unsigned char>(utf8[0]);
  return c >= first_printable && c <= last_printable ? c : 0;
}

}  // namespace pc::sdl
