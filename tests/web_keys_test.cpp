// SPDX-License-Identifier: GPL-3.0-or-later
// Key translation of the web front-end: which keydown events reach the
// program as which PC key codes, and which stay the browser's.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/web/keys.h"

namespace {

using pc::KeyPress;
using pc::web::Modifiers;
using pc::web::translate_key;

KeyPress one(uint8_t code) { return {KeyPress::Action::press, {code, 0}, 1}; }
KeyPress two(uint8_t scan_code) { return {KeyPress::Action::press, {0, scan_code}, 2}; }
const KeyPress nothing{};
const KeyPress fullscreen{KeyPress::Action::toggle_fullscreen, {0, 0}, 0};
const Modifiers none{}, ctrl{true, false, false}, alt{false, true, false}, altgr{true, true, false},
    meta{false, false, true};

TEST(WebKeys, Table) {
  struct Case {
    const char* key;
    Modifiers modifiers;
    KeyPress expected;
  };
  // clang-format off
  const Case cases[] = {
      // key            modifiers  codes
      {"Enter",         none,      one(13)},
      {"Tab",           none,      one(9)},
      {"Escape",        none,      one(27)},
      {"Backspace",     none,      one(8)},
      {"Enter",         alt,       fullscreen},
      {"F1",            none,      two(0x3B)},
      {"F10",           none,      two(0x44)},
      {"F11",           none,      two(0x85)},
      {"F12",           none,      two(0x86)},
      {"ArrowUp",       none,      two(0x48)},
      {"ArrowLeft",     none,      two(0x4B)},
      {"Home",          none,      two(0x47)},
      {"PageDown",      none,      two(0x51)},
      {"Insert",        none,      two(0x52)},
      {"Delete",        none,      two(0x53)},
      // Characters as the layout types them, capitals and signs included.
      {"a",             none,      one('a')},
      {"A",             none,      one('A')},
      {" ",             none,      one(' ')},
      {"-",             none,      one('-')},
      {"~",             none,      one('~')},
      {"7",             none,      one('7')},
      {"a",             alt,       one('a')},
      {"@",             altgr,     one('@')},
      // The browser's own: its shortcuts, and keys that type nothing here.
      {"r",             ctrl,      nothing},
      {"Enter",         ctrl,      nothing},
      {"c",             meta,      nothing},
      {"Shift",         none,      nothing},
      {"Control",       none,      nothing},
      {"Dead",          none,      nothing},
      {"Unidentified",  none,      nothing},
      {"\xC3\xA9",      none,      nothing},  // é: not in the PC's ASCII
      {"\x7F",          none,      nothing},
      {"",              none,      nothing},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(translate_key(c.key, c.modifiers), c.expected)
        << "key \"" << c.key << "\" ctrl " << c.modifiers.ctrl << " alt " << c.modifiers.alt
        << " meta " << c.modifiers.meta;
}

}  // namespace
