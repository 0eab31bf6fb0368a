// SPDX-License-Identifier: GPL-3.0-or-later
// The program in its real window, as a person uses it: vortalis runs under a
// virtual X server (Xvfb) in a scratch directory, keys are pressed through
// X (xdotool), and each screen is photographed (ImageMagick's import) and
// read back: the text screens cell by cell through the ROM font, the saved
// GIF (decoded by giflib, through its colour table) against the picture in
// the window. The window is closed the way a window manager closes it (a
// WM_DELETE_WINDOW message) while the intro runs, as a picture starts,
// while the colours cycle and as a picture is saved: the run ends with
// status 0 and leaves no file cut short. No sound device is needed: the
// machines that run this have none, and the program goes on silently.
//
// Needs Xvfb, xdotool and ImageMagick (scripts/setup installs them); where
// they are missing the tests are skipped, except under CI, where they fail.
// VORTALIS_SHOTS=DIR keeps every screenshot there as a PPM file.
#include <dlfcn.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/picture.h"
#include "files.h"
#include "platform/machine.h"
#include "scratch.h"

// Last: Xlib defines None, Bool, Status, True, False and more as macros.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Output of a shell command (with DISPLAY set for it).
std::string shell(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

bool installed(const char* tool) {
  return !shell(std::string("command -v ") + tool + " 2>/dev/null").empty();
}

// ---- The X server ------------------------------------------------------------------

class XServer {
 public:
  // Starts Xvfb on a display number it picks itself, so that servers started
  // side by side never race for one.
  XServer() {
    int channel[2];
    if (pipe(channel) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(channel[1], 3);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(channel[1]);
    std::string number;
    char c;
    while (read(channel[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(channel[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// What a window manager sends when the user closes a window. Xlib is
// loaded here rather than linked: only this test speaks X itself.
bool ask_window_to_close(const std::string& display, unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return false;
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto intern_atom =
      reinterpret_cast<Atom (*)(Display*, const char*, int)>(dlsym(x11, "XInternAtom"));
  auto send_event =
      reinterpret_cast<int (*)(Display*, Window, int, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  Display* x = open_display(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = intern_atom(x, "WM_PROTOCOLS", 0);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(intern_atom(x, "WM_DELETE_WINDOW", 0));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = send_event(x, window, 0, NoEventMask, &event) != 0;
  flush(x);
  close_display(x);
  return sent;
}

// Whether X shows a pointer where the mouse is: whether any pixel of the
// cursor's image is not wholly transparent (XFixes, loaded here as Xlib
// is). False too where it cannot be asked.
bool pointer_visible(const std::string& display) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  void* xfixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr || xfixes == nullptr) return false;
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  auto free = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
  auto cursor_image =
      reinterpret_cast<XFixesCursorImage* (*)(Display*)>(dlsym(xfixes, "XFixesGetCursorImage"));
  Display* x = open_display(display.c_str());
  if (x == nullptr) return false;
  bool visible = false;
  if (XFixesCursorImage* image = cursor_image(x)) {
    for (int i = 0; i < image->width * image->height; ++i)
      visible |= (image->pixels[i] >> 24 & 0xFF) != 0;
    free(image);
  }
  close_display(x);
  return visible;
}

// ---- Screenshots -----------------------------------------------------------------------

struct Rgb {
  int red, green, blue;
};

int distance(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // R, G, B
  Rgb at(int x, int y) const {
    const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  bool operator==(const Shot&) const = default;
};

// The whole screen of the X server, as ImageMagick's import takes it.
Shot screenshot() {
  const std::string ppm = shell("import -window root -depth 8 ppm:- 2>/dev/null");
  Shot shot;
  size_t at = 0;
  auto field = [&] {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    size_t start = at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    return ppm.substr(start, at - start);
  };
  if (field() != "P6") return shot;
  const int width = std::atoi(field().c_str()), height = std::atoi(field().c_str());
  if (field() != "255") return shot;
  ++at;
  const size_t size = static_cast<size_t>(width) * height * 3;
  if (width <= 0 || height <= 0 || ppm.size() - at < size) return shot;
  shot.width = width;
  shot.height = height;
  shot.bytes.assign(ppm.begin() + static_cast<long>(at),
                    ppm.begin() + static_cast<long>(at + size));
  return shot;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry(unsigned long window) {
  Geometry g;
  const std::string out = shell("xdotool getwindowgeometry --shell " + std::to_string(window));
  auto value = [&](const char* key) {
    const size_t at = out.find(std::string(key) + "=");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + std::strlen(key) + 1);
  };
  g.x = value("X");
  g.y = value("Y");
  g.width = value("WIDTH");
  g.height = value("HEIGHT");
  return g;
}

// The adapter's picture, `width` x `height` pixels, as the window shows it:
// shown at 4:3 (every screen this test looks at has that shape), as large
// as fits and centred, and looked at in the middle of each of its pixels.
struct View {
  const Shot* shot;
  Geometry window;
  int width, height;

  Rgb at(int x, int y) const {
    int w = window.width, h = window.width * 3 / 4;
    if (h > window.height) {
      h = window.height;
      w = window.height * 4 / 3;
    }
    const int left = window.x + (window.width - w) / 2, top = window.y + (window.height - h) / 2;
    const int sx = left + static_cast<int>((x + 0.5) * w / width);
    const int sy = top + static_cast<int>((y + 0.5) * h / height);
    return shot->at(std::clamp(sx, 0, shot->width - 1), std::clamp(sy, 0, shot->height - 1));
  }
};

// Text in 8 x 16 cells, read against the ROM font. A cell's background is
// the colour of its top left pixel (blank in every printable glyph). Where
// the window scales rows by a fraction, a sample can be a blend of a glyph
// row and its neighbour, ink only in part: its ink colour is taken as the
// one of the 16 text colours (or the sample farthest from the background,
// for text drawn over a picture) that explains the cell's samples best, as
// blends of background and ink, and a sample more ink than background is
// ink. Cells that match no printable glyph read as '?'.
std::string text(const View& view, int column, int row, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) {
    const int left = (c - 1) * 8, top = (row - 1) * 16;
    Rgb samples[16][8];
    for (int r = 0; r < 16; ++r)
      for (int b = 0; b < 8; ++b) samples[r][b] = view.at(left + b, top + r);
    const Rgb back = samples[0][0];
    std::vector<Rgb> inks;
    Rgb farthest = back;
    for (const auto& line : samples)
      for (const Rgb& sample : line)
        if (distance(sample, back) > distance(farthest, back)) farthest = sample;
    inks.push_back(farthest);
    for (const auto& color : pc::text_palette_rgb) inks.push_back({color[0], color[1], color[2]});
    // How far along from the background to `ink` a sample lies, and how far
    // off that line.
    auto along = [&](const Rgb& s, const Rgb& ink, double& off) {
      const double dr = ink.red - back.red, dg = ink.green - back.green, db = ink.blue - back.blue;
      const double length2 = dr * dr + dg * dg + db * db;
      double a =
          ((s.red - back.red) * dr + (s.green - back.green) * dg + (s.blue - back.blue) * db) /
          length2;
      a = std::clamp(a, 0.0, 1.0);
      const double er = s.red - back.red - a * dr, eg = s.green - back.green - a * dg,
                   eb = s.blue - back.blue - a * db;
      off = er * er + eg * eg + eb * eb;
      return a;
    };
    uint8_t glyph[16] = {};
    if (distance(farthest, back) > 96) {
      // Blends of two colours lie on one line, which any colour further
      // along it explains as well: of those that fit, the purest ink.
      std::vector<double> misfit;
      for (const Rgb& ink : inks) {
        double total = 0, off = 0;
        if (distance(ink, back) <= 96) total = 1e300;
        for (const auto& line : samples)
          for (const Rgb& sample : line) {
            if (total < 1e300) along(sample, ink, off);
            total += off;
          }
        misfit.push_back(total);
      }
      const double least = *std::min_element(misfit.begin(), misfit.end());
      const Rgb* best = nullptr;
      for (size_t i = 0; i < inks.size(); ++i)
        if (misfit[i] <= least + 128 * 12 &&
            (best == nullptr || distance(inks[i], back) > distance(*best, back)))
          best = &inks[i];
      double off = 0;
      for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 8; ++b)
          if (along(samples[r][b], *best, off) > 0.5) glyph[r] |= uint8_t(0x80 >> b);
    }
    char found = '?';
    for (int code = 32; code < 127 && found == '?'; ++code)
      if (std::equal(glyph, glyph + 16, pc::font_8x16 + code * 16)) found = static_cast<char>(code);
    out.push_back(found);
  }
  return out;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- The program ------------------------------------------------------------------------

fs::path vortalis() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vortalis";
}

class Vortalis {
 public:
  // Starts the program in `directory` on `display`, its standard output and
  // error into files beside that directory, with no sound driver chosen.
  Vortalis(const fs::path& directory, const std::string& display) : logs_(directory.parent_path()) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      int out = open((logs_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open((logs_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(out, 1);
      dup2(err, 2);
      setenv("DISPLAY", display.c_str(), 1);
      unsetenv("SDL_AUDIODRIVER");
      unsetenv("SDL_VIDEODRIVER");
      const std::string path = vortalis();
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Vortalis() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Vortalis(const Vortalis&) = delete;
  Vortalis& operator=(const Vortalis&) = delete;

  // The exit status once the program has ended within `limit`, or -1.
  int status(std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }
  bool running() { return !ended_ && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void signal(int number) { kill(pid_, number); }
  std::string out() const { return read_file(logs_ / "stdout.txt"); }
  std::string err() const { return read_file(logs_ / "stderr.txt"); }

 private:
  fs::path logs_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Slow machines (and sanitized builds) draw more slowly; every wait is
// generous and ends as soon as its screen is there.
constexpr auto patience = 90s;

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!installed(tool)) {
        if (std::getenv("CI") != nullptr)
          FAIL() << tool << " is missing; scripts/setup installs it";
        GTEST_SKIP() << tool
                     << " is not installed (scripts/setup installs Xvfb, xdotool and ImageMagick)";
      }
    ASSERT_TRUE(fs::exists(vortalis())) << vortalis() << " is not built";
    server_ = std::make_unique<XServer>();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server_->display().c_str(), 1);
    fs::create_directory(scratch_.path() / "run");
    start();
  }

  // Starts the program and waits for its window.
  void start() {
    program_.reset();
    program_ = std::make_unique<Vortalis>(scratch_.path() / "run", server_->display());
    const std::string found = shell(
        "timeout 60 xdotool search --sync --onlyvisible --name '^VORTALIS$' 2>/dev/null | head -n "
        "1");
    window_ = std::strtoul(found.c_str(), nullptr, 10);
    ASSERT_NE(window_, 0u) << "no window appeared; standard error:\n" << program_->err();
    shell("xdotool windowfocus --sync " + std::to_string(window_));
  }
  void TearDown() override {
    if (HasFailure() && program_) std::cerr << "standard error of vortalis:\n" << program_->err();
  }

  void press(const std::string& keys) { shell("xdotool key --delay 80 " + keys); }

  // A screenshot, kept under VORTALIS_SHOTS when that is set.
  Shot shot(const std::string& name) {
    Shot s = screenshot();
    if (const char* keep = std::getenv("VORTALIS_SHOTS")) {
      const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      std::string file = test + "-" + std::to_string(++shots_) + "-" + name + ".ppm";
      std::replace(file.begin(), file.end(), '/', '-');
      std::ofstream out(fs::path(keep) / file, std::ios::binary);
      out << "P6\n" << s.width << " " << s.height << "\n255\n";
      out.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<long>(s.bytes.size()));
    }
    return s;
  }

  // Photographs the window until `seen` holds for the adapter's picture of
  // `width` x `height`; the last screenshot stays in `last`.
  bool await(const std::string& name, int width, int height,
             const std::function<bool(const View&)>& seen) {
    const auto until = Clock::now() + patience;
    while (Clock::now() < until && program_->running()) {
      last = screenshot();
      if (last.width > 0 && seen(View{&last, geometry(window_), width, height})) {
        shot(name);
        return true;
      }
      std::this_thread::sleep_for(200ms);
    }
    shot(name + "-not-seen");
    return false;
  }
  bool await_text(const std::string& name, int row, const std::string& part) {
    if (await(name, 640, 400, [&](const View& v) { return contains(text(v, 1, row, 80), part); }))
      return true;
    std::string seen;
    const View v{&last, geometry(window_), 640, 400};
    for (int r = 1; r <= 25; ++r) seen += text(v, 1, r, 80) + "\n";
    ADD_FAILURE() << "row " << row << " never showed \"" << part << "\"; the text screen read:\n"
                  << seen;
    return false;
  }

  // The picture once it stands still: two screenshots 0.6 s apart alike.
  bool await_still(const std::string& name) {
    const auto until = Clock::now() + patience;
    Shot before = screenshot();
    while (Clock::now() < until && program_->running()) {
      std::this_thread::sleep_for(600ms);
      Shot now = screenshot();
      const bool text =
          contains(::text(View{&now, geometry(window_), 640, 400}, 1, 11, 80), "Accept entries");
      if (now == before && !text) {
        last = now;
        shot(name);
        return true;
      }
      before = std::move(now);
    }
    return false;
  }

  // From the intro through mode `mode`, formula a, standard colours, no
  // inversion and the four defaults to the accept prompt, looking at each.
  void to_accept(const std::string& mode) {
    press("space");  // the intro waits for a key once it cycles
    ASSERT_TRUE(await_text("mode-menu", 8, "SELECT GRAPHICS MODE")) << "no mode menu";
    press(mode);
    ASSERT_TRUE(await_text("type-menu", 6, "SELECT FRACTAL TYPE")) << "no type menu";
    press("a");
    ASSERT_TRUE(await_text("colour-prompt", 18, "Select color scheme:")) << "no colour prompt";
    press("a");
    ASSERT_TRUE(await_text("inversion-prompt", 18, "Inversion mapping? :"))
        << "no inversion prompt";
    press("a");
    ASSERT_TRUE(await_text("first-field", 7, "xcorner ==>")) << "no parameter screen";
    const char* labels[] = {"xside ====>", "ycorner ==>", "yside ====>"};
    for (int n = 0; n < 3; ++n) {
      press("Return");
      ASSERT_TRUE(await_text(std::string("field-") + labels[n], 8 + n, labels[n])) << labels[n];
    }
    press("Return");
    ASSERT_TRUE(
        await_text("accept-prompt", 11, "a: Accept entries  b: Start over  c: Quit program"));
  }

  void close_window() { ASSERT_TRUE(ask_window_to_close(server_->display(), window_)); }

  // Every file the run left is a whole GIF of `width` x `height`.
  void expect_nothing_cut_short(int width, int height) {
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.path() / "run")) {
      int error = 0;
      GifFileType* gif = DGifOpenFileName(entry.path().c_str(), &error);
      ASSERT_NE(gif, nullptr) << entry.path() << " is no GIF";
      EXPECT_EQ(DGifSlurp(gif), GIF_OK) << entry.path() << " is cut short";
      EXPECT_EQ(gif->SWidth, width);
      EXPECT_EQ(gif->SHeight, height);
      DGifCloseFile(gif, &error);
    }
  }

  ScratchDirectory scratch_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<Vortalis> program_;
  unsigned long window_ = 0;
  Shot last;
  int shots_ = 0;
};

TEST_F(RealWindow, ATypicalRunSavesThePictureOnTheScreen) {
  ASSERT_TRUE(await("intro", 320, 200, [](const View& v) {
    for (int y = 0; y < 200; y += 5)
      for (int x = 0; x < 320; x += 5)
        if (distance(v.at(x, y), {0, 0, 0}) > 0) return true;
    return false;
  })) << "the intro draws nothing";
  to_accept("b");  // 640 x 480
  if (HasFatalFailure()) return;
  press("a");
  ASSERT_TRUE(await_still("picture")) << "the picture never stood still";
  const Shot picture = last;

  press("Return");
  ASSERT_TRUE(await("cycling", 640, 480, [&](const View&) { return !(last == picture); }))
      << "no cycling";
  press("Tab");
  const fs::path saved = scratch_.path() / "run" / "newton01.gif";
  ASSERT_TRUE(await("saving", 640, 480, [&](const View&) { return fs::exists(saved); }))
      << "nothing saved";
  // The save's own key wait: the picture as saved, its rows marked at the
  // edges as they were read.
  ASSERT_TRUE(await_still("saved"));
  const View on_screen{&last, geometry(window_), 640, 480};

  int error = 0;
  GifFileType* gif = DGifOpenFileName(saved.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->SWidth, 640);
  ASSERT_EQ(gif->SHeight, 480);
  ASSERT_NE(gif->SColorMap, nullptr);
  int wrong = 0, different_colors = 0;
  Rgb first{-1, -1, -1};
  for (int y = 0; y < 480; ++y)
    for (int x = 3; x < 637; ++x) {  // three columns at each edge hold the marks
      const GifColorType c = gif->SColorMap->Colors[gif->SavedImages[0].RasterBits[y * 640 + x]];
      // The DAC's 6 bits, as the file holds them (shifted left by 2) and as
      // the window shows them (scaled to 255).
      auto eight = [](int stored) { return ((stored >> 2) * 255 * 2 + 63) / 126; };
      const Rgb expected{eight(c.Red), eight(c.Green), eight(c.Blue)};
      if (first.red < 0) first = expected;
      if (distance(expected, first) > 0) ++different_colors;
      if (distance(on_screen.at(x, y), expected) > 6 && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") on the screen differs from the GIF";
    }
  DGifCloseFile(gif, &error);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(different_colors, 1000) << "the picture is nearly one colour";

  press("space");
  const auto graphics = [](int row, const std::string& part) {
    return [=](const View& v) { return text(v, 1, row, 80).find(part) != std::string::npos; };
  };
  ASSERT_TRUE(await("save-message", 640, 480, graphics(14, "  Image saved as newton01.gif;  ")));
  const View report{&last, geometry(window_), 640, 480};
  EXPECT_EQ(text(report, 5, 15, 32), "  Limit: 9 newton0X.gif files.  ");
  EXPECT_EQ(text(report, 7, 18, 11), "formula: a ");
  EXPECT_EQ(text(report, 7, 19, 26), "xcorner: -1.60000000000000");
  EXPECT_EQ(text(report, 7, 22, 26), "yside  :  2.40000000000000");

  press("space");
  ASSERT_TRUE(await_text("mode-menu-again", 8, "SELECT GRAPHICS MODE"));
  press("Escape");
  EXPECT_EQ(program_->status(30s), 0);
  EXPECT_TRUE(contains(program_->out(), "Thank you for using this program.")) << program_->out();
  EXPECT_EQ(
      std::distance(fs::directory_iterator(scratch_.path() / "run"), fs::directory_iterator()), 1);
}

// A box dragged over the picture with the mouse, through X: its band shows
// while the button is held, and once it is let go the picture is drawn
// again at the box's window, which the save then holds pixel for pixel. The
// window is twice the screen's size, so that the screen's pixel (x, y) lies
// under the window's points (2x, 2y) and (2x + 1, 2y + 1), and in the top
// left corner of the X screen, so that the screenshots hold all of it.
TEST_F(RealWindow, ABoxDraggedWithTheMouseBecomesTheWindow) {
  to_accept("b");  // 640 x 480
  if (HasFatalFailure()) return;
  shell("xdotool windowsize --sync " + std::to_string(window_) + " 1280 960 windowmove --sync " +
        std::to_string(window_) + " 0 0");
  press("a");
  ASSERT_TRUE(await_still("picture")) << "the picture never stood still";
  const Shot picture = last;
  const std::string w = std::to_string(window_);
  auto to = [&](int x, int y) {
    return "mousemove --window " + w + " " + std::to_string(2 * x + 1) + " " +
           std::to_string(2 * y + 1) + " sleep 0.15 ";
  };
  // From (100, 120) towards (260, 200): 160 wide, so 120 high. The band
  // shows while the button is held.
  shell("xdotool " + to(100, 120) + "mousedown 1 sleep 0.15 " + to(180, 160) + to(260, 200));
  ASSERT_TRUE(await("band", 640, 480, [&](const View&) { return !(last == picture); }))
      << "no band while the box is dragged";
  const Shot band = last;
  shell("xdotool mouseup 1");
  ASSERT_TRUE(await("zoomed", 640, 480, [&](const View&) { return !(last == band); }))
      << "the picture did not change";
  ASSERT_TRUE(await_still("zoomed-still"));
  press("Tab");
  const fs::path saved = scratch_.path() / "run" / "newton01.gif";
  ASSERT_TRUE(await("saving", 640, 480, [&](const View&) { return fs::exists(saved); }));
  ASSERT_TRUE(await_still("saved"));

  const double xside = 160 * (3.2 / 640), yside = 120 * (2.4 / 480);
  const engine::Picture zoomed =
      engine::formula_picture(1, 100 * (3.2 / 640) + -1.6, xside, 120 * (2.4 / 480) + -1.2, yside,
                              640, 480, false, engine::Scheme::standard);
  std::vector<uint8_t> expected(640 * 480);
  engine::draw_picture_into(zoomed, expected.data(), 640);
  int error = 0;
  GifFileType* gif = DGifOpenFileName(saved.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  int wrong = 0;
  for (int i = 0; i < 640 * 480; ++i) wrong += gif->SavedImages[0].RasterBits[i] != expected[i];
  DGifCloseFile(gif, &error);
  EXPECT_EQ(wrong, 0) << "the saved picture is not the box's window";
  press("space");
  press("space");
  ASSERT_TRUE(await_text("mode-menu-again", 8, "SELECT GRAPHICS MODE"));
  press("Escape");
  EXPECT_EQ(program_->status(30s), 0);
}

class ClosingTheWindow : public RealWindow, public ::testing::WithParamInterface<const char*> {
 protected:
  // Up to the accept prompt of the largest mode, whose picture takes longest
  // to draw and to save.
  void to_largest() {
    to_accept("e");
    ASSERT_FALSE(HasFatalFailure()) << "the run did not reach the accept prompt";
  }
};

TEST_P(ClosingTheWindow, EndsTheRunWithStatusZeroAndNoFileCutShort) {
  const std::string when = GetParam();
  if (when == "during the intro") {
    std::this_thread::sleep_for(500ms);
  } else if (when == "as a picture starts") {
    ASSERT_NO_FATAL_FAILURE(to_largest());
    press("a");
  } else if (when == "while the colours cycle") {
    ASSERT_NO_FATAL_FAILURE(to_largest());
    press("a");
    ASSERT_TRUE(await_still("picture"));
    const Shot picture = last;
    press("Return");
    ASSERT_TRUE(await("cycling", 640, 480, [&](const View&) { return !(last == picture); }));
  } else if (when == "as the picture is saved") {
    ASSERT_NO_FATAL_FAILURE(to_largest());
    press("a");
    ASSERT_TRUE(await_still("picture"));
    press("Tab");
  }
  close_window();
  EXPECT_EQ(program_->status(60s), 0) << when;
  expect_nothing_cut_short(1280, 1024);
}

INSTANTIATE_TEST_SUITE_P(RealWindow, ClosingTheWindow,
                         ::testing::Values("during the intro", "as a picture starts",
                                           "while the colours cycle", "as the picture is saved"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           bool upper = true;
                           for (const char* c = info.param; *c != '\0'; ++c) {
                             if (*c == ' ') {
                               upper = true;
                               continue;
                             }
                             name.push_back(upper ? static_cast<char>(std::toupper(*c)) : *c);
                             upper = false;
                           }
                           return name;
                         });

// The pointer over the window: a cross over a picture (the intro's), and
// hidden over a text screen (the mode menu) however the mouse moves there.
TEST_F(RealWindow, ThePointerIsACrossOverPicturesAndHiddenOverText) {
  ASSERT_TRUE(await("intro", 320, 200, [](const View& v) {
    return distance(v.at(160, 100), {0, 0, 0}) > 0 || distance(v.at(100, 60), {0, 0, 0}) > 0;
  })) << "the intro draws nothing";
  const std::string w = std::to_string(window_);
  auto seen_within = [&](bool visible, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    do {
      if (pointer_visible(server_->display()) == visible) return true;
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    return false;
  };
  shell("xdotool mousemove --window " + w + " 200 150 sleep 0.1 mousemove --window " + w +
        " 210 160");
  EXPECT_TRUE(seen_within(true, 10s)) << "no pointer over the intro's picture";

  press("space");
  ASSERT_TRUE(await_text("mode-menu", 8, "SELECT GRAPHICS MODE")) << "no mode menu";
  for (const char* to : {"220 170", "300 200", "250 180"}) {
    shell("xdotool mousemove --window " + w + " " + to);
    // However long the window takes to see the move, a cross never shows.
    EXPECT_FALSE(seen_within(true, 700ms)) << "a pointer over the mode menu, moved to " << to;
  }
  press("Escape");
  EXPECT_EQ(program_->status(30s), 0);
}

// ---- The window itself: its shape, fullscreen, and ways of closing ---------

// The part of the window that is not black, in window pixels.
Geometry lit_area(const Shot& shot, const Geometry& window) {
  Geometry lit{window.width, window.height, -1, -1};  // as left, top, right, bottom
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x)
      if (distance(shot.at(window.x + x, window.y + y), {0, 0, 0}) > 0) {
        lit.x = std::min(lit.x, x);
        lit.y = std::min(lit.y, y);
        lit.width = std::max(lit.width, x);
        lit.height = std::max(lit.height, y);
      }
  return {lit.x, lit.y, lit.width - lit.x + 1, lit.height - lit.y + 1};
}

// 1280 x 1024 is shown at 4:3 as every mode is: in a wide window its
// finished picture is four thirds as wide as high, centred between black
// bars.
TEST_F(RealWindow, TheLargestModeIsShownAtFourByThree) {
  to_accept("e");
  if (HasFatalFailure()) return;
  shell("xdotool windowsize --sync " + std::to_string(window_) + " 1280 720");
  press("a");
  ASSERT_TRUE(await_still("picture")) << "the picture never stood still";
  const Geometry window = geometry(window_);
  ASSERT_EQ(window.width, 1280);
  ASSERT_EQ(window.height, 720);
  const Geometry lit = lit_area(last, window);
  EXPECT_EQ(lit.height, 720);
  EXPECT_NEAR(lit.width, 960, 1) << "the picture is " << lit.width << " x " << lit.height;
  EXPECT_NEAR(lit.x, 160, 1);
}

// Without a window manager nothing carries out a fullscreen request: the
// window covers the screen itself, the picture drawn for its real size, and
// goes back on the second Alt+Enter, drawn for that size again. A size below
// the window's minimum (which only the absence of a window manager allows)
// comes back as the minimum, 320 x 240.
TEST_F(RealWindow, FullscreenWithoutAWindowManagerDrawsForTheRealSize) {
  press("space");
  ASSERT_TRUE(await_text("mode-menu", 8, "SELECT GRAPHICS MODE")) << "no mode menu";
  const Geometry before = geometry(window_);
  for (const auto& [width, height] :
       {std::pair{before.width, before.height}, std::pair{200, 100}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    shell("xdotool windowsize --sync " + std::to_string(window_) + " " + std::to_string(width) +
          " " + std::to_string(height));
    press("alt+Return");
    ASSERT_TRUE(await("fullscreen", 640, 400,
                      [&](const View& v) {
                        return v.window.width == 1280 && v.window.height == 1024 &&
                               contains(text(v, 1, 8, 80), "SELECT GRAPHICS MODE");
                      }))
        << "the mode menu is not drawn over the whole screen; the window is "
        << geometry(window_).width << " x " << geometry(window_).height;
    press("alt+Return");
    const int back_width = std::max(width, 320), back_height = std::max(height, 240);
    ASSERT_TRUE(await("windowed", 640, 400,
                      [&](const View& v) {
                        if (v.window.width != back_width || v.window.height != back_height)
                          return false;
                        // The menu's frame (columns 10 to 72, rows 6 to 20: pixels 72 to 575
                        // and 80 to 319 of the 640 x 400 screen) lies where it does on the
                        // screen shown at 4:3 in the middle of the window.
                        const int shown_width = std::min(back_width, back_height * 4 / 3);
                        const int shown_height = std::min(back_height, back_width * 3 / 4);
                        const int left = (back_width - shown_width) / 2,
                                  top = (back_height - shown_height) / 2;
                        const Geometry lit = lit_area(last, v.window);
                        if (std::abs(lit.x - (left + 72 * shown_width / 640)) > 3 ||
                            std::abs(lit.x + lit.width - (left + 576 * shown_width / 640)) > 3 ||
                            std::abs(lit.y - (top + 80 * shown_height / 400)) > 3 ||
                            std::abs(lit.y + lit.height - (top + 320 * shown_height / 400)) > 3)
                          return false;
                        return back_width < 640 ||
                               contains(text(v, 1, 8, 80), "SELECT GRAPHICS MODE");
                      }))
        << "not drawn for its own size again; the window is " << geometry(window_).width << " x "
        << geometry(window_).height;
  }
  press("Escape");
  EXPECT_EQ(program_->status(30s), 0);
}

// SIGINT (Ctrl+C in the terminal) while the largest picture is drawn ends
// the run with status 0 and no X error, every time.
TEST_F(RealWindow, AnInterruptWhileDrawingEndsTheRunWithStatusZero) {
  constexpr int tries = 3;
  for (int run = 1; run <= tries; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run > 1) {
      ASSERT_NO_FATAL_FAILURE(start());
    }
    ASSERT_NO_FATAL_FAILURE(to_accept("e"));
    press("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(150 * run));
    program_->signal(SIGINT);
    const int status = program_->status(60s);
    ASSERT_NE(status, -1) << "vortalis did not end within 60 s of SIGINT";
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(contains(program_->err(), "X Error")) << program_->err();
  }
}

}  // namespace
