// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF encoder: its coder against a plain whole-string coder kept here,
// giflib's decoder on pictures that stress the coder, the bytes of a known
// screen, and what writeimage does on the machine (rows, colour table, edge
// marks, the BIOS pixel reader, the order of close, tones and key wait).
#include "gif/encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "display/framebuffer.h"
#include "display/palette.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "engine/lzw.h"
#include "files.h"
#include "gif/save.h"
#include "newton_picture.h"
#include "platform/headless/session.h"
#include "scratch.h"

namespace {

using pc::headless::Session;
using Bytes = std::vector<uint8_t>;

// ---- A plain coder --------------------------------------------------------------
// The string table as the format defines it: whole strings stored one record
// after another, found through a 16-bit running hash with linear probing and
// compared byte for byte. Slow and simple; the coder under test must write
// exactly its bytes.

struct Reset {
  size_t pixel;     // index of the pixel whose string filled the table
  int entry;        // numentries + 257 after that string's code
  bool store_full;  // the string store, not the code numbers, was full
};

struct Code {
  int code, bits;
};

class PlainCoder {
 public:
  Bytes out;
  std::vector<Reset> resets;
  std::vector<Code> codes;

  PlainCoder() {
    std::memset(block_, 0, sizeof block_);
    inittables();
  }

  void pixel(uint8_t c) {
    ++lentest_;
    teststring_[0] = static_cast<uint8_t>(lentest_);
    teststring_[lentest_] = c;
    if (lentest_ == 1) {
      lastentry_ = c;
      ++pixels_;
      return;
    }
    if (lentest_ == 2) hashcode_ = static_cast<uint16_t>(301 * (teststring_[1] + 1));
    hashcode_ = static_cast<uint16_t>(hashcode_ * (c + lentest_) + 1);
    int hashentry = hashcode_ % 6151;
    bool found = false, empty = false;
    int record = 0;
    for (int probe = 0; probe < 6151; ++probe) {
      if (++hashentry == 6151) hashentry = 0;
      record = strlocn_[hashentry];
      if (record == 0) {
        empty = true;
        break;
      }
      if (std::memcmp(&strings_[record + 2], teststring_, lentest_ + 1) == 0) {
        found = true;
        break;
      }
    }
    if (found && lentest_ <= 96) {
      lastentry_ = strings_[record] | strings_[record + 1] << 8;
      ++pixels_;
      return;
    }
    encodevalue(lastentry_);
    ++numentries_;
    if (empty) {
      int code = numentries_ + 257;
      strings_[nextentry_] = static_cast<uint8_t>(code & 0xFF);
      strings_[nextentry_ + 1] = static_cast<uint8_t>(code >> 8);
      std::memcpy(&strings_[nextentry_ + 2], teststring_, lentest_ + 1);
      strlocn_[hashentry] = static_cast<uint16_t>(nextentry_);
      nextentry_ += lentest_ + 3;
    }
    lentest_ = 1;
    teststring_[0] = 1;
    teststring_[1] = c;
    lastentry_ = c;
    width_rule();
    if (numentries_ + 257 > 4093 || nextentry_ > 23895) {
      resets.push_back({pixels_, numentries_ + 257, nextentry_ > 23895});
      encodevalue(lastentry_);
      ++numentries_;
      width_rule();
      inittables();
    }
    ++pixels_;
  }

  // No code for the pending string when a reset has just written it.
  void finish() {
    if (lentest_ > 0) {
      encodevalue(lastentry_);
      ++numentries_;
      width_rule();
    }
    encodevalue(257);
    out.push_back(0);
  }

 private:
  void width_rule() {
    if ((1 << codebits_) == numentries_ + 257) ++codebits_;
  }

  void encodevalue(int code) {
    codes.push_back({code, codebits_});
    uint32_t shifted = static_cast<uint32_t>(code) << bitcount_;
    block_[bytecount_] |= static_cast<uint8_t>(shifted);
    block_[bytecount_ + 1] |= static_cast<uint8_t>(shifted >> 8);
    block_[bytecount_ + 2] |= static_cast<uint8_t>(shifted >> 16);
    bitcount_ += codebits_;
    while (bitcount_ >= 8) {
      bitcount_ -= 8;
      ++bytecount_;
    }
    if (bytecount_ > 251 || code == 257) {
      if (code == 257 && bitcount_ > 0) ++bytecount_;
      block_[0] = static_cast<uint8_t>(bytecount_ - 1);
      out.insert(out.end(), block_, block_ + bytecount_);
      uint8_t partial = block_[bytecount_];
      std::memset(block_, 0, sizeof block_);
      block_[1] = partial;
      bytecount_ = 1;
    }
  }

  void inittables() {
    encodevalue(256);
    lentest_ = 0;
    numentries_ = 0;
    nextentry_ = 1;
    codebits_ = 9;
    strings_.assign(24000, 0);
    strlocn_.assign(6151, 0);
  }

  uint8_t block_[267];
  int bytecount_ = 1, bitcount_ = 0, codebits_ = 9;
  uint8_t teststring_[100] = {};
  int lentest_ = 0, lastentry_ = 0, numentries_ = 0, nextentry_ = 1;
  Bytes strings_;
  std::vector<uint16_t> strlocn_;
  uint16_t hashcode_ = 0;
  size_t pixels_ = 0;
};

PlainCoder plain_coded(const Bytes& pixels) {
  PlainCoder coder;
  for (uint8_t c : pixels) coder.pixel(c);
  coder.finish();
  return coder;
}

void append(void* context, const uint8_t* bytes, size_t count) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), bytes, bytes + count);
}

// The coder under test, fed `chunk` pixels at a time: its sub-blocks, after
// the minimum code size that begins them.
Bytes coded(const Bytes& pixels, size_t chunk = 640) {
  Bytes out;
  std::optional<engine::LzwCoder> coder = engine::LzwCoder::make();
  EXPECT_TRUE(coder);
  if (!coder) return out;
  coder->begin({append, &out});
  for (size_t at = 0; at < pixels.size(); at += chunk)
    coder->code(pixels.data() + at, std::min(chunk, pixels.size() - at));
  coder->end();
  EXPECT_EQ(out.front(), engine::startbits);
  out.erase(out.begin());
  return out;
}

// ---- Pictures -------------------------------------------------------------------

Bytes noise(size_t count, int colors, unsigned seed) {
  std::mt19937 random(seed);
  Bytes pixels(count);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % colors);
  return pixels;
}

// A stream whose first table reset comes from the string store, right
// after the code that takes numentries + 257 to `entry`. Long runs of one
// colour build strings of 2 to 97 pixels (5040 bytes of store for 96 codes);
// 96 more pixels of the first run add one code and store nothing, so the
// first run sets the code number at which the store fills.
Bytes store_full(int entry) {
  auto build = [](int extra) {
    Bytes pixels(4657 + 96 * static_cast<size_t>(extra), 1);
    for (uint8_t color = 2; color <= 12; ++color) pixels.insert(pixels.end(), 4657, color);
    return pixels;
  };
  int unshifted = plain_coded(build(0)).resets.front().entry;
  return build(entry - unshifted);
}

// The pixels of a picture of `width` x `height`: `stream`, then noise.
Bytes picture(Bytes stream, int width, int height) {
  size_t size = static_cast<size_t>(width) * height;
  Bytes rest = noise(size > stream.size() ? size - stream.size() : 0, 7, 99);
  stream.insert(stream.end(), rest.begin(), rest.end());
  stream.resize(size);
  return stream;
}

// ---- Files --------------------------------------------------------------------

struct Decoded {
  bool ok = false;
  int width = 0, height = 0, images = 0;
  Bytes colors;  // 768 bytes
  Bytes pixels;
};

// giflib's reading of a file.
Decoded decoded(const std::string& path) {
  Decoded result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return result;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SColorMap != nullptr) {
    result.ok = true;
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    result.images = gif->ImageCount;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      result.colors.insert(result.colors.end(), {c.Red, c.Green, c.Blue});
    }
    const SavedImage& image = gif->SavedImages[0];
    size_t size = static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
    result.pixels.assign(image.RasterBits, image.RasterBits + size);
  }
  DGifCloseFile(gif, &error);
  return result;
}

// A whole file around data from the coder, for giflib to read.
Bytes gif_around(const Bytes& data, int width, int height) {
  Bytes file = {'G', 'I', 'F', '8', '7', 'a'};
  auto word = [&](int v) { file.insert(file.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)}); };
  word(width);
  word(height);
  file.insert(file.end(), {0xF7, 0, 0});
  for (int i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  file.push_back(0x2C);
  word(0);
  word(0);
  word(width);
  word(height);
  file.insert(file.end(), {0, 8});
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0x3B);
  return file;
}

// Sub-block lengths of the data that start at `at` in `file`.
std::vector<int> subblocks(const Bytes& file, size_t at) {
  std::vector<int> lengths;
  while (at < file.size() && file[at] != 0) {
    lengths.push_back(file[at]);
    at += file[at] + 1;
  }
  return lengths;
}

// ---- The machine ------------------------------------------------------------------

// As the main loop leaves the screen before a picture: mode on, palette
// loaded, every pixel in colour 120.
void graphics(int mode) {
  state = ProgramState{};
  state.font = pc::bios_fontpointer(6);
  if (initvesa() != 0) state.vesaflag = 1;
  state.mode = static_cast<int16_t>(mode);
  setmode(mode);
  setpalette(&engine::palette[0][0]);
  cls(120);
}

void draw(const Bytes& pixels) {
  for (int j = 0; j < state.yres; ++j)
    for (int i = 0; i < state.xres; ++i)
      plot(i, j, pixels[static_cast<size_t>(j) * state.xres + i]);
}

struct Mode {
  int mode, width, height, marks;
};
constexpr Mode modes[] = {
    {0x13, 320, 200, 2},   {0x101, 640, 480, 3},   {0x103, 800, 600, 3},
    {0x105, 1024, 768, 4}, {0x107, 1280, 1024, 5},
};

// The DAC as a GIF colour table: 8-bit values.
Bytes dac_table() {
  Bytes table;
  for (const pc::Rgb6& entry : pc::machine().dac)
    table.insert(table.end(),
                 {uint8_t(entry.red << 2), uint8_t(entry.green << 2), uint8_t(entry.blue << 2)});
  return table;
}

// Draws `pixels` in `mode` and saves them with a key for the wait. Returns
// the DAC as the save found it (the message lines may change it after).
Bytes saved(Session& session, int mode, const std::function<Bytes(int, int)>& pixels) {
  Bytes dac;
  session.type(" ");
  session.run([&] {
    graphics(mode);
    draw(pixels(state.xres, state.yres));
    dac = dac_table();
    save2gif();
    return 0;
  });
  return dac;
}

// ---- The coder against the plain one ----------------------------------------------

struct StreamCase {
  const char* name;
  std::function<Bytes()> pixels;
};

const StreamCase streams[] = {
    {"one colour", [] { return Bytes(64000, 120); }},
    {"noise of 256 colours", [] { return noise(200'000, 256, 1); }},
    {"noise of 2 colours", [] { return noise(200'000, 2, 2); }},
    {"noise of 5 colours", [] { return noise(200'000, 5, 3); }},
    {"runs",
     [] {
       Bytes pixels;
       std::mt19937 random(4);
       while (pixels.size() < 300'000)
         pixels.insert(pixels.end(), 1 + random() % 300, uint8_t(random() % 6));
       return pixels;
     }},
    {"Newton picture", [] { return newton_picture(640, 480); }},
    {"store full at 1023", [] { return store_full(1023); }},
    {"store full at 2047", [] { return store_full(2047); }},
};

TEST(Coder, WritesTheBytesOfThePlainWholeStringCoder) {
  for (const StreamCase& stream : streams) {
    SCOPED_TRACE(stream.name);
    Bytes pixels = stream.pixels();
    Bytes expected = plain_coded(pixels).out;
    for (size_t chunk : {size_t{1}, size_t{97}, size_t{640}}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(coded(pixels, chunk), expected);
    }
  }
}

TEST(Coder, OneColourIsTheCodeSequenceOfTheFormat) {
  // 64000 pixels of colour 120: its code, then the strings of 2 to 96
  // pixels as codes 258 to 352, then 352 for every further 96 pixels, and
  // the last 16 pixels as code 272. 10 bits from the 256th data code on.
  std::vector<Code> expected = {{256, 9}, {120, 9}};
  for (int code = 258; code <= 352; ++code) expected.push_back({code, 0});
  for (int k = 0; k < 618; ++k) expected.push_back({352, 0});
  expected.push_back({272, 0});
  for (size_t n = 1; n < expected.size(); ++n) expected[n].bits = n <= 255 ? 9 : 10;
  expected.push_back({257, 10});

  std::vector<Code> codes = plain_coded(Bytes(64000, 120)).codes;
  ASSERT_EQ(codes.size(), expected.size());
  for (size_t n = 0; n < codes.size(); ++n) {
    EXPECT_EQ(codes[n].code, expected[n].code) << n;
    EXPECT_EQ(codes[n].bits, expected[n].bits) << n;
  }
}

TEST(Coder, StoreFillsWhereAskedAndTheClearCodeIsOneBitWider) {
  for (int entry : {1023, 2047}) {
    SCOPED_TRACE(entry);
    PlainCoder plain = plain_coded(store_full(entry));
    ASSERT_FALSE(plain.resets.empty());
    EXPECT_EQ(plain.resets.front().entry, entry);
    EXPECT_TRUE(plain.resets.front().store_full);
    // The pixel written alone takes the code numbers to a power of two.
    auto clear = std::find_if(plain.codes.begin() + 1, plain.codes.end(),
                              [](Code c) { return c.code == 256; });
    ASSERT_NE(clear, plain.codes.end());
    EXPECT_EQ(clear->bits, entry == 1023 ? 11 : 12);
  }
}

TEST(Coder, AResetOnTheLastPixelWritesNoCodeAfterIt) {
  Bytes stream = noise(20'000, 256, 5);
  PlainCoder whole = plain_coded(stream);
  ASSERT_FALSE(whole.resets.empty());
  stream.resize(whole.resets.front().pixel + 1);

  PlainCoder plain = plain_coded(stream);
  ASSERT_GE(plain.codes.size(), 3u);
  EXPECT_EQ(plain.codes[plain.codes.size() - 2].code, 256);
  EXPECT_EQ(plain.codes.back().code, 257);
  EXPECT_EQ(plain.codes[plain.codes.size() - 3].code, stream.back());
  Bytes data = coded(stream);
  EXPECT_EQ(data, plain.out);

  ScratchDirectory scratch;
  int width = static_cast<int>(stream.size());
  write_file("last.gif", gif_around(data, width, 1));
  Decoded picture = decoded("last.gif");
  ASSERT_TRUE(picture.ok);
  EXPECT_EQ(picture.pixels, stream);
}

TEST(Coder, GiflibReadsBackPicturesThatStressTheTable) {
  ScratchDirectory scratch;
  struct Case {
    const char* name;
    Bytes pixels;
    int width, height;
  };
  const Case cases[] = {
      {"noise, many resets", noise(640 * 480, 256, 6), 640, 480},
      {"noise of 3 colours", noise(800 * 600, 3, 7), 800, 600},
      {"store full at 1023", picture(store_full(1023), 640, 480), 640, 480},
      {"store full at 2047", picture(store_full(2047), 640, 480), 640, 480},
      {"strings of 96 and 97", picture(Bytes(100'000, 9), 640, 480), 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = coded(c.pixels);
    Bytes file = gif_around(data, c.width, c.height);
    write_file("stress.gif", file);
    Decoded picture = decoded("stress.gif");
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.pixels, c.pixels);
    std::vector<int> lengths = subblocks(file, 792);
    for (size_t n = 0; n + 1 < lengths.size(); ++n)
      EXPECT_TRUE(lengths[n] == 251 || lengths[n] == 252) << n;
  }
}

// ---- The file on the machine --------------------------------------------------------

TEST(WriteImage, OneColourScreenIsTheKnownFile) {
  ScratchDirectory scratch;
  Session session;
  Bytes dac =
      saved(session, 0x13, [](int w, int h) { return Bytes(static_cast<size_t>(w) * h, 120); });
  EXPECT_EQ(saveflag, 1);

  Bytes file = read_file<Bytes>("newton01.gif");
  ASSERT_EQ(file.size(), 1663u);
  Bytes header(file.begin(), file.begin() + 13);
  EXPECT_EQ(header, (Bytes{'G', 'I', 'F', '8', '7', 'a', 0x40, 0x01, 0xC8, 0x00, 0xF7, 0, 0}));
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 781), dac);
  EXPECT_EQ(Bytes(file.begin() + 13 + 3 * 120, file.begin() + 16 + 3 * 120),
            (Bytes{25 << 2, 51 << 2, 61 << 2}));
  Bytes descriptor(file.begin() + 781, file.begin() + 792);
  EXPECT_EQ(descriptor, (Bytes{0x2C, 0, 0, 0, 0, 0x40, 0x01, 0xC8, 0x00, 0x00, 0x08}));
  EXPECT_EQ(subblocks(file, 792), (std::vector<int>{252, 251, 251, 111}));
  EXPECT_EQ(Bytes(file.begin() + 793, file.begin() + 796), (Bytes{0x00, 0xF1, 0x08}));
  Bytes data(file.begin() + 792, file.end() - 1);
  EXPECT_EQ(data, plain_coded(Bytes(64000, 120)).out);
  EXPECT_EQ(file.back(), 0x3B);
}

TEST(WriteImage, EachModeRoundTripsWithTheDacColours) {
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.mode);
    ScratchDirectory scratch;
    Session session;
    Bytes pixels;
    Bytes dac = saved(session, mode.mode, [&](int w, int h) {
      // The Newton picture with a strip of noise across it.
      pixels = newton_picture(w, h);
      Bytes strip = noise(static_cast<size_t>(w) * (h / 8), 256, 8);
      std::copy(strip.begin(), strip.end(), pixels.begin() + static_cast<long>(w) * (h / 2));
      return pixels;
    });
    EXPECT_EQ(saveflag, 1);
    Decoded picture = decoded("newton01.gif");
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.width, mode.width);
    EXPECT_EQ(picture.height, mode.height);
    EXPECT_EQ(picture.images, 1);
    EXPECT_TRUE(picture.pixels == pixels);  // the file holds the picture without the edge marks
    EXPECT_EQ(picture.colors, dac);
  }
}

TEST(WriteImage, TheColourTableIsTheDacAsItStands) {
  ScratchDirectory scratch;
  Session session;
  session.type(" ");
  session.run([] {
    graphics(0x101);
    pc::outp(pc::dac_write_index_port, 0);
    for (uint8_t v : {63, 62, 61}) pc::outp(pc::dac_data_port, v);
    pc::outp(pc::dac_write_index_port, 255);
    for (uint8_t v : {1, 2, 3}) pc::outp(pc::dac_data_port, v);
    save2gif();
    return 0;
  });
  Bytes file = read_file<Bytes>("newton01.gif");
  ASSERT_GT(file.size(), 781u);
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 16), (Bytes{252, 248, 244}));
  EXPECT_EQ(Bytes(file.begin() + 778, file.begin() + 781), (Bytes{4, 8, 12}));
  EXPECT_EQ(file[13 + 3 * 67], 52 << 2);
}

TEST(WriteImage, MarksTheRowsAtBothEdgesInColoursFromThree) {
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.mode);
    ScratchDirectory scratch;
    Session session;
    saved(session, mode.mode, [](int w, int h) { return Bytes(static_cast<size_t>(w) * h, 120); });
    for (int row = 0; row < mode.height; ++row) {
      uint8_t color = static_cast<uint8_t>((3 + row / 4) % 256);
      for (int i = 0; i < mode.marks; ++i) {
        ASSERT_EQ(session.pixel(i, row), color) << row;
        ASSERT_EQ(session.pixel(mode.width - 1 - i, row), color) << row;
      }
      ASSERT_EQ(session.pixel(mode.marks, row), 120) << row;
      ASSERT_EQ(session.pixel(mode.width - 1 - mode.marks, row), 120) << row;
    }
  }
  // 1280 x 1024 runs past colour 255: rows 1012 to 1015 are in colour 0.
}

TEST(WriteImage, TheSwitchReadsThroughTheBiosAndGivesTheSameFile) {
  Bytes files[2];
  uint64_t window_b_call_count[2];
  for (int alt : {0, 1}) {
    ScratchDirectory scratch;
    Session session;
    session.type(" ");
    session.run([&] {
      graphics(0x101);
      state.altgetpixel = static_cast<int16_t>(alt);
      draw(newton_picture(state.xres, state.yres));
      uint64_t before = pc::machine().window_b_calls;
      save2gif();
      window_b_call_count[alt] = pc::machine().window_b_calls - before;
      return 0;
    });
    files[alt] = read_file<Bytes>("newton01.gif");
  }
  EXPECT_GT(window_b_call_count[0], 0u);  // video memory through window B
  EXPECT_EQ(window_b_call_count[1], 0u);  // the BIOS reads without moving a window
  EXPECT_GT(files[0].size(), 792u);
  EXPECT_EQ(files[0], files[1]);
}

TEST(WriteImage, TheFileIsClosedBeforeTheTonesAndTheKeyWait) {
  ScratchDirectory scratch;
  Session session;  // no key: the program ends in the wait, as when the window is closed
  int status = session.run([] {
    graphics(0x101);
    draw(newton_picture(state.xres, state.yres));
    save2gif();
    return 0;
  });
  EXPECT_EQ(status, pc::headless::script_ran_out);
  Decoded picture = decoded("newton01.gif");
  ASSERT_TRUE(picture.ok);
  EXPECT_EQ(picture.pixels, newton_picture(640, 480));
  EXPECT_EQ(read_file("newton01.gif").back(), 0x3B);
  ASSERT_EQ(session.tones().size(), 4u);
  const int hz[] = {220, 277, 329, 440};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(session.tones()[n].frequency_hz, hz[n]);
    EXPECT_EQ(session.tones()[n].length_ms, 100);
  }
  EXPECT_EQ(session.machine().speaker_hz, 0);
}

}  // namespace
