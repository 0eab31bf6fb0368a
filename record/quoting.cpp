// SPDX-License-Identifier: GPL-3.0-or-later
// The text is read one character at a time: a printable ASCII byte, a whole
// UTF-8 sequence, or one byte escaped. The cut counts what is shown, an
// escape as its characters and a UTF-8 character as one, and never falls
// inside either.
#include "record/quoting.h"

#include <cstdint>
#include <cstdio>

namespace {

// Characters of the text shown at most: a message stays about one line.
constexpr size_t most_shown = 80;

// The length of the UTF-8 sequence that `text` starts with, if it is a
// whole, shortest, valid one of a character that is no C1 control
// (U+0080 to U+009F); else 0.
size_t utf8_length(std::string_view text) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(k) & 0x3fu);
  }
  constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code <= 0x9f) return 0;
  return length;
}

std::string escaped(uint8_t byte) {
  switch (byte) {
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\\':
      return "\\\\";
    case '\'':
      return "\\'";
    default: {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", byte);
      return text;
    }
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string shown = "'";
  size_t width = 0;
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    std::string piece;
    size_t used = 1, piece_width = 0;
    if (byte >= 0x20 && byte < 0x7f && byte != '\\' && byte != '\'') {
      piece.assign(1, char(byte));
      piece_width = 1;
    } else if (const size_t length = byte >= 0x80 ? utf8_length(text.substr(at)) : 0; length > 0) {
      piece = text.substr(at, length);
      used = length;
      piece_width = 1;
    } else {
      piece = escaped(byte);
      piece_width = piece.size();
    }
    if (width + piece_width > most_shown) {
      shown += "...";
      break;
    }
    shown += piece;
    width += piece_width;
    at += used;
  }
  return shown + "'";
}
