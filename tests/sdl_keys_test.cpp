// SPDX-License-Identifier: GPL-3.0-or-later
// Key translation of the SDL front-end: which key events and typed text
// reach the program as which PC key codes.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/sdl/keys.h"

namespace {

using pc::KeyPress;
using pc::sdl::translate_key;
using pc::sdl::translate_text;
namespace scan = pc::scan;

KeyPress one(uint8_t code) { return {KeyPress::Action::press, {code, 0}, 1}; }
KeyPress two(uint8_t scan_code) { return {KeyPress::Action::press, {0, scan_code}, 2}; }
const KeyPress nothing{};
const KeyPress fullscreen{KeyPress::Action::toggle_fullscreen, {0, 0}, 0};

TEST(TranslateKey, Table) {
  struct Case {
    const char* what;
    SDL_Keycode key;
    uint16_t modifiers;
    KeyPress expected;
  };
  const Case cases[] = {
      // clang-format off
      // what                        key              modifiers            codes
      {"enter",                      SDLK_RETURN,     KMOD_NONE,           one(13)},
      {"keypad enter",               SDLK_KP_ENTER,   KMOD_NUM,            one(13)},
      {"tab",                        SDLK_TAB,        KMOD_NONE,           one(9)},
      {"escape",                     SDLK_ESCAPE,     KMOD_NONE,           one(27)},
      {"backspace",                  SDLK_BACKSPACE,  KMOD_NONE,           one(8)},
      {"alt+enter",                  SDLK_RETURN,     KMOD_LALT,           fullscreen},
      {"right alt+enter",            SDLK_RETURN,     KMOD_RALT,           fullscreen},
      {"alt+keypad enter",           SDLK_KP_ENTER,   KMOD_LALT | KMOD_NUM, fullscreen},
      {"shift+enter is enter",       SDLK_RETURN,     KMOD_LSHIFT,         one(13)},
      {"F1",                         SDLK_F1,         KMOD_NONE,           two(0x3B)},
      {"F10",                        SDLK_F10,        KMOD_NONE,           two(0x44)},
      {"F11",                        SDLK_F11,        KMOD_NONE,           two(0x85)},
      {"F12",                        SDLK_F12,        KMOD_NONE,           two(0x86)},
      {"up",                         SDLK_UP,         KMOD_NONE,           two(0x48)},
      {"down",                       SDLK_DOWN,       KMOD_NONE,           two(0x50)},
      {"left",                       SDLK_LEFT,       KMOD_NONE,           two(0x4B)},
      {"right",                      SDLK_RIGHT,      KMOD_NONE,           two(0x4D)},
      {"home",                       SDLK_HOME,       KMOD_NONE,           two(0x47)},
      {"end",                        SDLK_END,        KMOD_NONE,           two(0x4F)},
      {"page up",                    SDLK_PAGEUP,     KMOD_NONE,           two(0x49)},
      {"page down",                  SDLK_PAGEDOWN,   KMOD_NONE,           two(0x51)},
      {"insert",                     SDLK_INSERT,     KMOD_NONE,           two(0x52)},
      {"delete",                     SDLK_DELETE,     KMOD_NONE,           two(0x53)},
      {"keypad 8, num lock off",     SDLK_KP_8,       KMOD_NONE,           two(scan::up)},
      {"keypad 3, num lock off",     SDLK_KP_3,       KMOD_NONE,           two(scan::page_down)},
      {"keypad ., num lock off",     SDLK_KP_PERIOD,  KMOD_NONE,           two(scan::del)},
      {"keypad 8, num lock on: text", SDLK_KP_8,      KMOD_NUM,            nothing},
      {"letter: comes as text",      SDLK_a,          KMOD_NONE,           nothing},
      {"digit: comes as text",       SDLK_5,          KMOD_NONE,           nothing},
      {"minus: comes as text",       SDLK_MINUS,      KMOD_NONE,           nothing},
      {"shift alone",                SDLK_LSHIFT,     KMOD_LSHIFT,         nothing},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyPress got = translate_key(c.key, c.modifiers);
    EXPECT_EQ(got.action, c.expected.action);
    ASSERT_EQ(got.count, c.expected.count);
    for (int i = 0; i < got.count; ++i) EXPECT_EQ(got.codes[i], c.expected.codes[i]) << i;
  }
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

// Every character that code page 437 shows from 32 up, typed, reaches the
// program as its code; the symbols of the control codes and of DEL do not,
// since those codes are keys (ESC's arrow typed must not quit). Code 0 shows
// a blank, which types a space.
TEST(TranslateText, EveryCodePage437CharacterGivesItsCode) {
  for (int code = 0; code < 256; ++code) {
    const bool character = code >= 32 && code != 127;
    const int expected = character ? code : code == 0 ? ' ' : 0;
    EXPECT_EQ(translate_text(utf8(pc::cp437_to_unicode(uint8_t(code)))), expected)
        << "code " << code;
  }
}

TEST(TranslateText, Table) {
  struct Case {
    const char* text;
    uint8_t expected;
  };
  const Case cases[] = {
      {"a", 'a'},
      {"Z", 'Z'},
      {"0", '0'},
      {"9", '9'},
      {"+", '+'},
      {"-", '-'},
      {".", '.'},
      {" ", ' '},
      {"~", '~'},
      {"\xC3\xBC", 129},        // ü
      {"\xC3\xA9", 130},        // é
      {"\xC2\xA3", 156},        // £
      {"\xC3\x9F", 225},        // ß
      {"\xC2\xA0", 255},        // no-break space
      {"\xE2\x96\x92", 177},    // medium shade
      {"", 0},                  // nothing typed
      {"ab", 0},                // more than one character (an input method's word)
      {"\xC3\xBCx", 0},         // ü and more
      {"\xE2\x82\xAC", 0},      // the euro sign: no code page 437 code
      {"\xF0\x9F\x98\x80", 0},  // an emoji
      {"\xE2\x86\x90", 0},      // the arrow that code 27 (ESC) shows
      {"\xE2\x98\xBA", 0},      // the face that code 1 shows
      {"\xC3", 0},              // a sequence cut short
      {"\xC1\xA1", 0},          // an overlong 'a'
      {"\xBC", 0},              // a continuation byte alone
      {"\x7F", 0},              // DEL is a control code
      {"\t", 0},                // control codes come from key presses
  };
  for (const Case& c : cases) EXPECT_EQ(translate_text(c.text), c.expected) << c.text;
}

}  // namespace
