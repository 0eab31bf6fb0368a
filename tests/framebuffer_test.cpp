// SPDX-License-Identifier: GPL-3.0-or-later
// The banked frame buffer: every pixel at its linear address in every mode
// and window geometry, and the window function called exactly when a bank
// changes.
#include "display/framebuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/state.h"
#include "display/video.h"
#include "engine/catalogue.h"
#include "platform/headless/session.h"

namespace {

using pc::AdapterConfig;
using pc::headless::Session;

struct WindowCall {
  int bh, window, position;
  bool operator==(const WindowCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WindowCall& call) {
  return out << "{" << call.bh << ", " << call.window << ", " << call.position << "}";
}

// Every call the program makes to the window function, passed on to the
// adapter's own.
pc::WindowFunction adapter_window = nullptr;
std::vector<WindowCall> window_call_count;
void recording_window(uint8_t bh, uint8_t bl, uint16_t dx) {
  window_call_count.push_back({bh, bl, dx});
  adapter_window(bh, bl, dx);
}

AdapterConfig geometry(uint16_t window_kb, uint16_t granularity_kb) {
  AdapterConfig config;
  config.window_size_kb = window_kb;
  config.window_granularity_kb = granularity_kb;
  return config;
}

// Detects the adapter, watches its window function and switches to `mode`;
// then runs `body`.
int in_mode(Session& session, int mode, const std::function<void()>& body) {
  state = ProgramState{};
  window_call_count.clear();
  return session.run([&] {
    if (initvesa() != 0) state.vesaflag = 1;
    if (state.winfuncptr != nullptr) {
      adapter_window = state.winfuncptr;
      state.winfuncptr = recording_window;
    }
    state.mode = static_cast<int16_t>(mode);  // as the menu leaves it
    setmode(mode);
    body();
    return 0;
  });
}

std::vector<uint8_t> vram_bytes(const Session& session, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  session.machine().copy_video(0, count, bytes.data());
  return bytes;
}

// A colour value of up to 391, as the renderers give: the pixel keeps its low 8 bits.
int pattern(int i, int j) { return (3 * i + 7 * j + i / 5) % 392; }

struct Mode {
  int mode, xres, yres;
};
constexpr Mode modes[] = {
    {0x13, 320, 200}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}, {0x107, 1280, 1024},
};

// Fills, plots column by column as the renderers do, and reads back, checking
// each pixel at its linear address and nothing written past the picture.
void check_every_pixel(const AdapterConfig& config) {
  for (const Mode& m : modes) {
    SCOPED_TRACE(testing::Message() << "mode " << std::hex << m.mode);
    const uint32_t size = uint32_t(m.xres) * uint32_t(m.yres);
    Session session(config);
    std::vector<uint8_t> filled, plotted;
    int misread = 0;
    in_mode(session, m.mode, [&] {
      cls(120);
      filled = vram_bytes(session, size + 1);
      for (int i = 0; i < m.xres; ++i)
        for (int j = 0; j < m.yres; ++j) plot(i, j, pattern(i, j));
      plotted = vram_bytes(session, size + 1);
      state.activebank = -1;  // as the GIF writer does before it reads
      for (int j = 0; j < m.yres; ++j)
        for (int i = 0; i < m.xres; ++i)
          if (getpixel(i, j) != (pattern(i, j) & 0xFF)) ++misread;
    });
    ASSERT_EQ(filled.size(), size + 1);
    for (uint32_t a = 0; a < size; ++a) ASSERT_EQ(filled[a], 120) << "address " << a;
    EXPECT_EQ(filled[size], 0);
    for (int j = 0; j < m.yres; ++j)
      for (int i = 0; i < m.xres; ++i)
        ASSERT_EQ(plotted[uint32_t(j) * m.xres + i], pattern(i, j) & 0xFF) << i << ", " << j;
    EXPECT_EQ(plotted[size], 0);
    EXPECT_EQ(misread, 0);
  }
}

TEST(FrameBuffer, EveryPixelAtItsLinearAddressInEveryGeometry) {
  const uint16_t geometries[][2] = {
      // window KB, granularity KB
      {64, 64}, {64, 4}, {16, 4}, {4, 4}, {48, 16}, {8, 1}, {1, 1},
  };
  for (const auto& g : geometries) {
    SCOPED_TRACE(testing::Message() << "window " << g[0] << " KB, granularity " << g[1] << " KB");
    check_every_pixel(geometry(g[0], g[1]));
  }
}

TEST(FrameBuffer, EveryPixelAtItsAddressWithoutVesa) {
  AdapterConfig config;
  config.vesa = false;
  Session session(config);
  std::vector<uint8_t> filled, plotted;
  in_mode(session, 0x13, [&] {
    cls(7);
    filled = vram_bytes(session, 64001);
    for (int i = 0; i < 320; ++i)
      for (int j = 0; j < 200; ++j) plot(i, j, pattern(i, j));
    plotted = vram_bytes(session, 64001);
    for (int j = 0; j < 200; ++j)
      for (int i = 0; i < 320; ++i) ASSERT_EQ(getpixel(i, j), pattern(i, j) & 0xFF);
  });
  for (uint32_t a = 0; a < 64000; ++a) ASSERT_EQ(filled[a], 7) << a;
  for (int j = 0; j < 200; ++j)
    for (int i = 0; i < 320; ++i) ASSERT_EQ(plotted[j * 320 + i], pattern(i, j) & 0xFF);
  EXPECT_EQ(filled[64000], 0);
  EXPECT_EQ(plotted[64000], 0);
  EXPECT_EQ(session.machine().window_a_calls + session.machine().window_b_calls, 0u);
}

TEST(FrameBuffer, LastPixelOfMode13hWithoutVesa) {
  AdapterConfig config;
  config.vesa = false;
  Session session(config);
  in_mode(session, 0x13, [] { plot(319, 199, 0x1FE); });
  EXPECT_EQ(session.machine().video_byte(199 * 320 + 319), 0xFE);
  EXPECT_EQ(session.machine().video_byte(199 * 320 + 318), 0);
}

// ---- Window calls of the screen fill -------------------------------------------

struct ClsCase {
  uint16_t window_kb, granularity_kb;
  int mode;
  std::vector<int> positions;  // of window A, in order
};

TEST(ClearScreen, MovesTheWindowAtEachRowThatBeginsOrCrossesABank) {
  const ClsCase cases[] = {
      // 640 x 480: rows 102, 204, 307 and 409 cross; only row 0 begins a bank.
      {64, 64, 0x101, {0, 0, 0, 1, 2, 3, 4}},
      {64, 4, 0x101, {0, 0, 0, 16, 32, 48, 64}},
      // 1024 x 768: rows 0, 64, ... 704 begin banks; none crosses.
      {64, 64, 0x105, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      // 1280 x 1024: rows 0, 256, 512 and 768 begin banks, the others cross; the
      // first crossing after a bank that the fill itself set moves the window twice.
      {64, 64, 0x107, {0,  0,  0,  1,  2,  3,  4,  5,  5,  6,  7,  8, 9,
                       10, 10, 11, 12, 13, 14, 15, 15, 16, 17, 18, 19}},
      // 320 x 200 in one 64 KB bank.
      {64, 64, 0x13, {0, 0}},
  };
  for (const ClsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode << std::dec << ", window "
                                    << c.window_kb << "/" << c.granularity_kb);
    Session session(geometry(c.window_kb, c.granularity_kb));
    in_mode(session, c.mode, [] { cls(120); });
    std::vector<WindowCall> want;
    for (int position : c.positions) want.push_back({0, 0, position});
    EXPECT_EQ(window_call_count, want);
    EXPECT_EQ(state.activebank, -1);
  }
}

TEST(ClearScreen, AStaleBankFromAnEarlierPictureMisplacesNoPixel) {
  // 4 KB banks: in 320 x 200, row 12 crosses from bank 0 into bank 1.
  Session session(geometry(4, 4));
  std::vector<uint8_t> filled;
  in_mode(session, 0x101, [&] {
    cls(120);
    plot(256, 6, 9);  // address 4096: bank 1, as text drawn over a picture might leave it
    setmode(3);
    setmode(0x13);
    cls(33);
    filled = vram_bytes(session, 64000);
  });
  for (uint32_t a = 0; a < 64000; ++a) ASSERT_EQ(filled[a], 33) << a;
}

// ---- Window calls of single pixels ---------------------------------------------

TEST(Plot, CallsTheWindowFunctionOnlyWhenTheBankChanges) {
  Session session(geometry(64, 4));
  std::vector<WindowCall> after_plots, after_reads;
  in_mode(session, 0x101, [&] {
    cls(0);
    window_call_count.clear();
    plot(0, 0, 1);      // first after the fill: always moves
    plot(639, 101, 2);  // still bank 0
    plot(0, 200, 3);    // 128000: bank 1
    plot(5, 200, 4);
    after_plots = window_call_count;
    window_call_count.clear();
    getpixel(7, 200);  // the bank the last plot set: no call
    getpixel(1, 1);    // bank 0 through window B
    getpixel(2, 1);
    getpixel(100, 479);  // 306660: bank 4
    after_reads = window_call_count;
  });
  EXPECT_EQ(after_plots, (std::vector<WindowCall>{{0, 0, 0}, {0, 0, 16}}));
  EXPECT_EQ(after_reads, (std::vector<WindowCall>{{0, 1, 0}, {0, 1, 64}}));
}

TEST(GetPixel, Mode13hReadsStraightFromTheWindowEvenWithVesa) {
  Session session;
  int read = -1;
  in_mode(session, 0x13, [&] {
    cls(0);
    plot(319, 199, 77);
    window_call_count.clear();
    state.activebank = 3;
    read = getpixel(319, 199);
  });
  EXPECT_EQ(read, 77);
  EXPECT_TRUE(window_call_count.empty());
}

TEST(GetPixelB, AsksTheVideoBios) {
  Session session;
  int read = -1;
  in_mode(session, 0x103, [&] {
    cls(5);
    plot(799, 599, 0x1C8);
    read = getpixelb(799, 599);
    EXPECT_EQ(getpixelb(0, 0), 5);
  });
  EXPECT_EQ(read, 0xC8);
}

}  // namespace
