// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the machine's ROM fonts at build time: for every code of code page
// 437 it looks the character up, through Unicode, in the Linux console fonts
// given on the command line (PSF 1 or 2, gzip-compressed, with a Unicode
// table), the first font that has it winning. It writes a C++ source with
// the two glyph tables, so that nothing is read at run time.
//
//   romfont OUTPUT --tall FONT16... --short FONT8...
//
// The tall fonts must be 8 x 16 and the short ones 8 x 8. A character that no
// short font has is folded from its tall glyph, two pixel rows into one; so
// are the Greek letters, which the 8 x 8 VGA console fonts list but draw with
// stand-ins (box pieces, other letters). A character that no font has at all
// fails the build.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/private/cp437_table.h"

namespace {

struct ConsoleFont {
  std::string path;
  int height = 0;
  std::vector<uint8_t> glyphs;            // height bytes per glyph (width 8)
  std::map<char32_t, size_t> by_unicode;  // the first glyph listed for each character
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "romfont: %s\n", message.c_str());
  std::exit(1);
}

std::vector<uint8_t> read_gzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) fail("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  bool broken = got < 0;
  gzclose(file);
  if (broken) fail("cannot decompress " + path);
  return data;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
         uint32_t(d[at + 3]) << 24;
}

// PSF 1: 4-byte header, 256 or 512 glyphs of one byte per row, then for each
// glyph 16-bit characters up to FFFFh (FFFEh starts sequences, skipped).
void parse_psf1(const std::vector<uint8_t>& d, ConsoleFont& font) {
  constexpr uint8_t mode_512 = 0x01, mode_table = 0x02, mode_sequences = 0x04;
  const uint8_t mode = d[2];
  font.height = d[3];
  const size_t count = (mode & mode_512) ? 512 : 256;
  const size_t table = 4 + count * size_t(font.height);
  if (d.size() < table) fail(font.path + " is cut short");
  font.glyphs.assign(d.begin() + 4, d.begin() + long(table));
  if (!(mode & (mode_table | mode_sequences))) fail(font.path + " has no Unicode table");
  size_t at = table;
  for (size_t glyph = 0; glyph < count && at + 1 < d.size(); ++glyph) {
    bool in_sequence = false;
    for (; at + 1 < d.size(); at += 2) {
      const uint16_t u = uint16_t(d[at] | d[at + 1] << 8);
      if (u == 0xFFFF) break;
      if (u == 0xFFFE)
        in_sequence = true;
      else if (!in_sequence)
        font.by_unicode.emplace(u, glyph);
    }
    at += 2;
  }
}

// PSF 2: 32-byte header, glyphs of rows padded to whole bytes, then for each
// glyph UTF-8 characters up to FFh (FEh starts sequences, skipped).
void parse_psf2(const std::vector<uint8_t>& d, ConsoleFont& font) {
  constexpr uint32_t flag_table = 0x01;
  if (d.size() < 32) fail(font.path + " is cut short");
  const uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16), bytes = le32(d, 20),
                 height = le32(d, 24), width = le32(d, 28);
  if (width != 8 || bytes != height) fail(font.path + " is not 8 pixels wide");
  font.height = int(height);
  const size_t table = header + size_t(count) * bytes;
  if (d.size() < table) fail(font.path + " is cut short");
  font.glyphs.assign(d.begin() + header, d.begin() + long(table));
  if (!(flags & flag_table)) fail(font.path + " has no Unicode table");
  size_t at = table;
  for (uint32_t glyph = 0; glyph < count && at < d.size(); ++glyph) {
    bool in_sequence = false;
    while (at < d.size() && d[at] != 0xFF) {
      if (d[at] == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      const uint8_t lead = d[at];
      const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
      char32_t u = extra == 0 ? lead : lead & (0x3F >> extra);
      for (int i = 1; i <= extra && at + i < d.size(); ++i) u = u << 6 | (d[at + i] & 0x3F);
      at += 1 + extra;
      if (!in_sequence) font.by_unicode.emplace(u, glyph);
    }
    ++at;
  }
}

ConsoleFont load(const std::string& path, int height) {
  ConsoleFont font;
  font.path = path;
  const std::vector<uint8_t> data = read_gzip(path);
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04)
    parse_psf1(data, font);
  else if (data.size() >= 4 && le32(data, 0) == 0x864AB572)
    parse_psf2(data, font);
  else
    fail(path + " is not a PSF console font");
  if (font.height != height)
    fail(path + " is " + std::to_string(font.height) + " pixels high, not " +
         std::to_string(height));
  return font;
}

// Console fonts draw two of the arrowheads under their geometric-shape names.
char32_t alternative(char32_t u) {
  switch (u) {
    case 0x25BA:
      return 0x25B6;  // black right-pointing pointer / triangle
    case 0x25C4:
      return 0x25C0;  // black left-pointing pointer / triangle
    default:
      return 0;
  }
}

std::optional<std::vector<uint8_t>> find(const std::vector<ConsoleFont>& fonts, char32_t u) {
  for (char32_t wanted : {u, alternative(u)}) {
    if (!wanted) continue;
    for (const ConsoleFont& font : fonts) {
      auto hit = font.by_unicode.find(wanted);
      if (hit == font.by_unicode.end()) continue;
      auto first = font.glyphs.begin() + long(hit->second * size_t(font.height));
      return std::vector<uint8_t>(first, first + font.height);
    }
  }
  return std::nullopt;
}

bool greek(char32_t u) { return u >= 0x0370 && u <= 0x03FF; }

std::vector<uint8_t> build(const std::vector<ConsoleFont>& fonts, int height,
                           const std::vector<uint8_t>* tall_fallback) {
  std::vector<uint8_t> table(256 * size_t(height), 0);
  for (int code = 0; code < 256; ++code) {
    const char32_t u = pc::core::cp437_unicode[code];
    if (u == 0x0020) continue;  // codes 0 and 32 are blank
    std::optional<std::vector<uint8_t>> glyph;
    if (!(tall_fallback && greek(u))) glyph = find(fonts, u);
    if (!glyph && tall_fallback) {
      glyph.emplace(size_t(height));
      for (int r = 0; r < height; ++r)
        (*glyph)[size_t(r)] = (*tall_fallback)[size_t(code) * 16 + size_t(2 * r)] |
                              (*tall_fallback)[size_t(code) * 16 + size_t(2 * r + 1)];
    }
    if (!glyph) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", unsigned(u));
      fail(std::string("no console font given has ") + name + " for code page 437 code " +
           std::to_string(code));
    }
    std::memcpy(&table[size_t(code) * size_t(height)], glyph->data(), size_t(height));
  }
  return table;
}

void write_table(std::ofstream& out, const char* name, const std::vector<uint8_t>& table,
                 int height) {
  out << "const uint8_t " << name << "[256 * " << height << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    char line[16];
    out << " ";
    for (int r = 0; r < height; ++r) {
      std::snprintf(line, sizeof line, " 0x%02X,", table[size_t(code * height + r)]);
      out << line;
    }
    std::snprintf(line, sizeof line, "  // %02X\n", code);
    out << line;
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("usage: romfont OUTPUT --tall FONT16... --short FONT8...");
  const std::string output = argv[1];
  std::vector<ConsoleFont> tall, short_fonts;
  std::vector<ConsoleFont>* into = nullptr;
  int height = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tall") == 0) {
      into = &tall;
      height = 16;
    } else if (std::strcmp(argv[i], "--short") == 0) {
      into = &short_fonts;
      height = 8;
    } else if (into) {
      into->push_back(load(argv[i], height));
    } else {
      fail(std::string("a font before --tall or --short: ") + argv[i]);
    }
  }
  if (tall.empty()) fail("no 8 x 16 font given");

  const std::vector<uint8_t> font_8x16 = build(tall, 16, nullptr);
  const std::vector<uint8_t> font_8x8 = build(short_fonts, 8, &font_8x16);

  std::ofstream out(output, std::ios::trunc);
  out << "// Generated by platform/fonts/romfont.cpp from the Linux console fonts:\n";
  for (const auto* fonts : {&tall, &short_fonts})
    for (const ConsoleFont& font : *fonts) out << "//   " << font.path << "\n";
  out << "// Do not edit.\n#include \"platform/machine.h\"\n\nnamespace pc {\n\n";
  write_table(out, "font_8x16", font_8x16, 16);
  write_table(out, "font_8x8", font_8x8, 8);
  out << "}  // namespace pc\n";
  out.close();
  if (!out) fail("cannot write " + output);
  return 0;
}
