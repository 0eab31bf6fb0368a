// SPDX-License-Identifier: GPL-3.0-or-later
// Key translation by the names of KeyboardEvent.key.
#include "platform/web/keys.h"

#include "platform/machine.h"

namespace pc::web {

namespace {

// Turns one browser key name into at most one key press by tests in a fixed order: modifiers, the
// keys named in the code, the table of extended keys, then a single printable character. The first
// match returns, and a key that matches nothing yields a default KeyPress. No state is kept
// between calls.
constexpr unsigned char first_printable = 0x20, last_printable = 0x7E;

struct NamedKey {
  std::string_view name;
  uint8_t scan_code;
};

// clang-format off
constexpr NamedKey extended_keys[] = {
  // key             scan code
  {"F1",             scan::f1},
  {"F2",             scan::f2},
  {"F3",             scan::f3},
  {"F4",             scan::f4},
  {"F5",             scan::f5},
  {"F6",             scan::f6},
  {"F7",             scan::f7},
  {"F8",             scan::f8},
  {"F9",             scan::f9},
  {"F10",            scan::f10},
  {"F11",            scan::f11},
  {"F12",            scan::f12},
  {"ArrowUp",        scan::up},
  {"ArrowDown",      scan::down},
  {"ArrowLeft",      scan::left},
  {"ArrowRight",     scan::right},
  {"Home",           scan::home},
  {"End",            scan::end},
  {"PageUp",         scan::page_up},
  {"PageDown",       scan::page_down},
  {"Insert",         scan::insert},
  {"Delete",         scan::del},
};
// clang-format on

}  // namespace

KeyPress translate_key(std::string_view key, Modifiers modifiers) {
  // Ctrl+C stops here, while Ctrl+Alt with the text @ goes on and types @. Meta stops the key even
  // when Ctrl and Alt are both down.
  if (modifiers.meta || (modifiers.ctrl && !modifiers.alt)) return {};
  // Must come before the plain Enter test, which ignores Alt and would return a character.
  if (key == "Enter" && modifiers.alt) return {KeyPress::Action::toggle_fullscreen, {0, 0}, 0};
  if (key == "Enter") return KeyPress::character(key_enter);
  if (key == "Tab") return KeyPress::character(key_tab);
  if (key == "Escape") return KeyPress::character(key_escape);
  if (key == "Backspace") return KeyPress::character(key_backspace);
  for (const NamedKey& e : extended_keys)
    if (e.name == key) return KeyPress::extended(e.scan_code);
  // The size is in UTF-8 bytes, so é, two bytes long, is dropped, as are unlisted names such as
  // Shift.
  if (key.size() == 1) {
    const auto c = static_cast<unsigned char>(key[0]);
    if (c >= first_printable && c <= last_printable) return KeyPress::character(c);
  }
  return {};
}

}  // namespace pc::web
