// SPDX-License-Identifier: GPL-3.0-or-later
// Key translation. The keypad's cursor keys work with Num Lock off, as on a
// PC; with it on, its digits arrive as text input instead. Typed characters
// are looked up in code page 437 as the machine shows it, so a letter that
// the program can show is the letter it receives.
#include "platform/sdl/keys.h"

#include "platform/machine.h"

namespace pc::sdl {

namespace {

// The code point of `utf8` when it is exactly one well-formed UTF-8
// sequence, else 0.
char32_t one_code_point(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  size_t length;
  char32_t c;
  if (lead < 0x80) {
    length = 1;
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  if (utf8.size() != length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3F);
  }
  constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= shortest[length] ? c : 0;
}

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

KeyPress translate_key(SDL_Keycode key, uint16_t modifiers) {
  const bool enter_key = key == SDLK_RETURN || key == SDLK_KP_ENTER;
  if (enter_key && (modifiers & KMOD_ALT)) return {KeyPress::Action::toggle_fullscreen, {0, 0}, 0};
  if (enter_key) return KeyPress::character(key_enter);
  if (key == SDLK_TAB) return KeyPress::character(key_tab);
  if (key == SDLK_ESCAPE) return KeyPress::character(key_escape);
  if (key == SDLK_BACKSPACE) return KeyPress::character(key_backspace);
  for (const ExtendedKey& e : extended_keys)
    if (e.key == key) return KeyPress::extended(e.scan_code);
  if (!(modifiers & KMOD_NUM))
    for (const ExtendedKey& e : keypad_keys)
      if (e.key == key) return KeyPress::extended(e.scan_code);
  return {};
}

uint8_t translate_text(std::string_view utf8) {
  const char32_t typed = one_code_point(utf8);
  if (typed == 0) return 0;
  constexpr int first_printable = 0x20, delete_code = 0x7F;
  for (int code = first_printable; code < 256; ++code)
    if (code != delete_code && cp437_to_unicode(uint8_t(code)) == typed) return uint8_t(code);
  return 0;
}

}  // namespace pc::sdl
