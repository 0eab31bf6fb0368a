// The GIF87a encoder.
//
// The coder keeps a table of whole pixel strings: the current string grows
// one pixel at a time while the table knows it; the first pixel that makes
// it unknown writes the code of the known part, stores the longer string
// under the next code number and starts a new string with that pixel. Every
// stored string is a known string plus one pixel, so the table is kept as a
// map from (code of the known part, pixel) to the code of the longer string:
// it finds exactly the strings that a table of whole strings would, with one
// lookup per pixel instead of a comparison of whole strings. What the
// whole-string store would hold is still counted (3 bytes a record plus its
// pixels), because its filling resets the table.
//
// Strings used as codes hold at most 96 pixels: a known string of 97 is
// written as its 96-pixel part and not stored again, though its code number
// is used up. Codes widen from 9 bits when the next number needs it. The
// table resets when code numbers pass 4093 or the string store passes 23895
// bytes: the pixel that began the new string is written as a code of its
// own, then the clear code.
#include "gif/encoder.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "display/framebuffer.h"
#include "flow/state.h"
#include "gif/save.h"
#include "platform/pc.h"

std::FILE* savegif = nullptr;

namespace {

// ---- String table -----------------------------------------------------------
// Open addressing with linear probing. A slot holds the key (prefix code << 8
// | pixel, 20 bits) above the code it maps to (12 bits); all ones is empty,
// since the prefix 4095 never occurs. 16384 slots for at most 3838 strings.
// In front of it, each code remembers the last longer string looked up or
// stored from it: along a run of one colour the next lookup is that one.

constexpr int tablebits = 14;
constexpr uint32_t tableslots = 1u << tablebits;
constexpr uint32_t tablemask = tableslots - 1;
constexpr uint32_t emptyslot = 0xFFFFFFFFu;
constexpr uint32_t codenumbers = 4096;

struct STRINGTABLE {
  uint32_t* slots = nullptr;
  uint32_t* recent = nullptr;  // by prefix code: (pixel + 1) << 12 | code, 0 for none
};

inline uint32_t stringkey(uint32_t prefix, uint32_t pixel) { return prefix << 8 | pixel; }

inline uint32_t firstslot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - tablebits); }

inline uint32_t recentkey(uint32_t pixel) { return (pixel + 1) << 12; }

// The code of (prefix, pixel) in `code`, or false and the empty slot where
// it would go in `h`.
inline bool findstring(STRINGTABLE& table, uint32_t prefix, uint32_t pixel, uint32_t& code, uint32_t& h) {
  uint32_t recent = table.recent[prefix];
  if ((recent & ~0xFFFu) == recentkey(pixel)) {
    code = recent & 0xFFF;
    return true;
  }
  uint32_t key = stringkey(prefix, pixel);
  h = firstslot(key);
  for (;;) {
    uint32_t slot = table.slots[h];
    if (slot == emptyslot) return false;
    if (slot >> 12 == key) {
      code = slot & 0xFFF;
      table.recent[prefix] = recentkey(pixel) | code;
      return true;
    }
    h = (h + 1) & tablemask;
  }
}

inline void addstring(STRINGTABLE& table, uint32_t h, uint32_t prefix, uint32_t pixel, uint32_t code) {
  table.slots[h] = stringkey(prefix, pixel) << 12 | code;
  table.recent[prefix] = recentkey(pixel) | code;
}

void emptytable(STRINGTABLE& table) {
  std::memset(table.slots, 0xFF, tableslots * sizeof(uint32_t));
  std::memset(table.recent, 0, codenumbers * sizeof(uint32_t));
}

// ---- Sub-block output -------------------------------------------------------
// block[0] is the length byte; data from block[1] on.

struct BITSTREAM {
  GIFSINK sink{};
  uint8_t block[267] = {};
  int bytecount = 1;   // index of the next whole byte in block
  uint32_t bits = 0;   // bits not yet a whole byte, low bits first
  int bitcount = 0;    // how many: 0 to 7
};

void flushblock(BITSTREAM& stream) {
  stream.block[0] = static_cast<uint8_t>(stream.bytecount - 1);
  stream.sink.write(stream.sink.context, stream.block, static_cast<size_t>(stream.bytecount));
  stream.bytecount = 1;
}

// ---- Bit packing ------------------------------------------------------------

inline void packcode(BITSTREAM& stream, uint32_t code, int codebits) {
  stream.bits |= code << stream.bitcount;
  stream.bitcount += codebits;
  while (stream.bitcount >= 8) {
    stream.block[stream.bytecount++] = static_cast<uint8_t>(stream.bits);
    stream.bits >>= 8;
    stream.bitcount -= 8;
  }
  if (code == static_cast<uint32_t>(endcode)) {
    // The last byte goes out part-filled.
    if (stream.bitcount > 0) {
      stream.block[stream.bytecount++] = static_cast<uint8_t>(stream.bits);
      stream.bits = 0;
      stream.bitcount = 0;
    }
    flushblock(stream);
  } else if (stream.bytecount > 251) {
    flushblock(stream);
  }
}

// ---- The coder --------------------------------------------------------------

struct LZWCODER {
  STRINGTABLE table;
  BITSTREAM stream;
  int codebits = startbits + 1;
  int lentest = 0;         // pixels in the current string, 0 right after a reset
  uint32_t lastentry = 0;  // code of the current string
  int numentries = 0;      // data codes written since the last clear code
  int nextentry = 1;       // where the whole-string store would put its next record
};

LZWCODER coder;

void initbitstream() { coder.stream = BITSTREAM{coder.stream.sink}; }

inline void encodevalue(uint32_t code) { packcode(coder.stream, code, coder.codebits); }

void inittables() {
  encodevalue(clearcode);
  coder.lentest = 0;
  coder.numentries = 0;
  coder.nextentry = 1;
  coder.codebits = startbits + 1;
  emptytable(coder.table);
}

// One data code written: the decoder takes a new code number for it, so the
// width grows when that number needs one more bit.
inline void writecode(uint32_t code) {
  encodevalue(code);
  ++coder.numentries;
  if ((1 << coder.codebits) == coder.numentries + 257) ++coder.codebits;
}

}  // namespace

bool lzwallocate() {
  auto* memory = static_cast<uint32_t*>(std::malloc((tableslots + codenumbers) * sizeof(uint32_t)));
  coder.table.slots = memory;
  coder.table.recent = memory == nullptr ? nullptr : memory + tableslots;
  return memory != nullptr;
}

void lzwfree() {
  std::free(coder.table.slots);
  coder.table = STRINGTABLE{};
}

void lzwbegin(GIFSINK sink) {
  coder.stream.sink = sink;
  coder.codebits = startbits + 1;
  initbitstream();
  inittables();
}

void lzwpixels(const uint8_t* pixels, size_t count) {
  STRINGTABLE& table = coder.table;
  uint32_t lastentry = coder.lastentry;
  int lentest = coder.lentest;
  for (size_t n = 0; n < count; ++n) {
    uint32_t c = pixels[n];
    if (lentest == 0) {
      lastentry = c;
      lentest = 1;
      continue;
    }
    ++lentest;
    uint32_t code, h;
    bool found = findstring(table, lastentry, c, code, h);
    if (found && lentest <= longestcode) {
      lastentry = code;
      continue;
    }
    writecode(lastentry);
    if (!found) {
      addstring(table, h, lastentry, c, static_cast<uint32_t>(coder.numentries + 257));
      coder.nextentry += lentest + 3;
    }
    lastentry = c;
    lentest = 1;
    if (coder.numentries + 257 > highestentry || coder.nextentry > stringstorebytes) {
      writecode(c);
      inittables();
      lentest = 0;
    }
  }
  coder.lastentry = lastentry;
  coder.lentest = lentest;
}

void lzwend() {
  // After a reset on the last pixel that pixel is already out; writing it
  // again would give the decoder one pixel more than the image.
  if (coder.lentest > 0) writecode(coder.lastentry);
  encodevalue(endcode);
  static const uint8_t blockterminator = 0;
  coder.stream.sink.write(coder.stream.sink.context, &blockterminator, 1);
}

// ---- The file ---------------------------------------------------------------

namespace {

constexpr char signature[] = "GIF87a";
constexpr uint8_t globalcolortable = 0xF7;  // present, 8-bit resolution, 256 entries
constexpr uint8_t imagestart = 0x2C;
constexpr uint8_t terminator = 0x3B;
constexpr int barcolorstart = 2;
constexpr int markspacing = 300;  // one edge mark for each 300 pixels of width
constexpr int tonelength_ms = 100;
constexpr int tones_hz[] = {220, 277, 329, 440};

// The rows in the order written: GIF's four interlace passes, then the
// straight pass from the top, which is the one used.
struct PASS {
  int intstart;
  int intinc;
};
constexpr PASS passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}, {0, 1}};
constexpr int firstpass = 4;

bool writefailed = false;

void filewrite(void*, const uint8_t* bytes, size_t count) {
  if (writefailed) return;
  if (std::fwrite(bytes, 1, count, savegif) != count) writefailed = true;
}

constexpr GIFSINK filesink = {filewrite, nullptr};

void writebytes(const uint8_t* bytes, size_t count) { filewrite(nullptr, bytes, count); }

void putword(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void writedescriptor(int iwidth, int iheight) {
  uint8_t descriptor[11] = {imagestart};
  putword(descriptor + 1, 0);
  putword(descriptor + 3, 0);
  putword(descriptor + 5, iwidth);
  putword(descriptor + 7, iheight);
  descriptor[9] = 0;  // no local colour table, not interlaced
  descriptor[10] = startbits;
  writebytes(descriptor, sizeof descriptor);
}

int readpixel(int i, int j) { return state.altgetpixel == 1 ? getpixelb(i, j) : getpixel(i, j); }

// The row's pixels into the coder, a buffer at a time.
void coderow(int ydot, int iwidth) {
  std::array<uint8_t, 1280> pixels;
  for (int xdot = 0; xdot < iwidth;) {
    size_t count = 0;
    while (xdot < iwidth && count < pixels.size())
      pixels[count++] = static_cast<uint8_t>(readpixel(xdot++, ydot));
    lzwpixels(pixels.data(), count);
  }
}

// Progress: the rows read so far are marked at both edges of the screen.
void markrow(int ydot, int barcolor) {
  state.activebank = -1;
  for (int i = 0; i * markspacing < state.xres; ++i) {
    plot(i, ydot, barcolor);
    plot(state.xres - 1 - i, ydot, barcolor);
  }
}

void writepixels(int iwidth, int iheight) {
  int barcolor = barcolorstart;
  int intpass = firstpass;
  int ydot = passes[intpass].intstart;
  for (int rows = 0; rows < iheight && !writefailed; ++rows) {
    coderow(ydot, iwidth);
    if (ydot % 4 == 0) barcolor = (barcolor + 1) % 256;
    markrow(ydot, barcolor);
    ydot += passes[intpass].intinc;
    while (ydot >= iheight && intpass + 1 < static_cast<int>(std::size(passes))) {
      ++intpass;
      ydot = passes[intpass].intstart;
    }
  }
}

// Everything written so far reaches the file, and the file is closed.
void closegif() {
  if (std::fflush(savegif) != 0 || std::ferror(savegif)) writefailed = true;
  if (std::fclose(savegif) != 0) writefailed = true;
  savegif = nullptr;
}

void playtones() {
  for (int hz : tones_hz) {
    pc::sound(hz);
    pc::delay(tonelength_ms);
  }
  pc::nosound();
}

}  // namespace

void creategif(int swidth, int sheight) {
  if (savegif == nullptr) {
    saveflag = 3;
    return;
  }
  writefailed = false;

  uint8_t header[13] = {};
  std::memcpy(header, signature, 6);
  putword(header + 6, swidth);
  putword(header + 8, sheight);
  header[10] = globalcolortable;
  header[11] = 0;  // background colour index
  header[12] = 0;
  writebytes(header, sizeof header);

  uint8_t gcmap[768];
  for (int z = 0; z < 256; ++z) {
    pc::outp(pc::dac_read_index_port, static_cast<uint8_t>(z));
    for (int k = 0; k < 3; ++k) gcmap[3 * z + k] = static_cast<uint8_t>(pc::inp(pc::dac_data_port) << 2);
  }
  writebytes(gcmap, sizeof gcmap);
}

void writeimage(int iwidth, int iheight) {
  if (savegif == nullptr) {
    saveflag = 3;
    return;
  }
  if (!lzwallocate()) {
    saveflag = 4;
  } else {
    writedescriptor(iwidth, iheight);
    if (!writefailed) {
      lzwbegin(filesink);
      state.activebank = -1;
      writepixels(iwidth, iheight);
      lzwend();
    }
  }
  lzwfree();
  writebytes(&terminator, 1);
  // The file is whole and closed before anything that may wait: the program
  // can be ended only while it waits.
  closegif();
  if (writefailed) {
    saveflag = 5;
    std::remove(state.gifname);
  } else if (saveflag != 4) {
    saveflag = 1;
  }
  state.activebank = -1;
  playtones();
  pc::getch();
}
