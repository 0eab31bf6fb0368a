// SPDX-License-Identifier: GPL-3.0-or-later
// vortalis-render run as a user runs it, and its files read back: the
// helpers of the tests of tests/cli_*_test.cpp. Each runs the program as a
// child process (with a file-size limit when asked), collects what it
// writes, and reads PNG files through libpng and GIF files through giflib.
#pragma once

#include <fcntl.h>
#include <gif_lib.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "cli/image.h"
#include "cli/outputfile.h"
#include "cli/progress.h"
#include "engine/catalogue.h"
#include "engine/palette.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---- Running the program --------------------------------------------------------

struct Outcome {
  int status;  // exit status, or 128 + the signal that ended it
  std::string out, err;
};

// A started run, for tests that interrupt it.
struct Child {
  pid_t pid;
  int outfd, errfd;
};

// The user that the permission tests run the program as when they are
// root, since root may write anywhere.
constexpr uid_t nobody = 65534;

// What a run is started under.
struct Conditions {
  rlim_t file_size = RLIM_INFINITY;        // bytes, RLIMIT_FSIZE
  rlim_t cpu_seconds = RLIM_INFINITY;      // RLIMIT_CPU
  rlim_t address_space = RLIM_INFINITY;    // bytes, RLIMIT_AS
  bool as_nobody = false;                  // as nobody when this is root
  std::string program = VORTALIS_RENDER;   // run with the arguments
  std::vector<std::string> environment{};  // "NAME=value" beside this process's own
};

// The program as nobody runs it when this is root: nobody may be unable to
// reach the build tree (a clone under /root, mode 700), so vortalis-render
// and its film module are copied, at the first run as nobody, into a
// directory of the temporary one that every user may enter, and removed at
// the end.
class CopyForNobody {
 public:
  CopyForNobody() {
    const fs::path built = VORTALIS_RENDER;
    std::string pattern = (fs::temp_directory_path() / "vortalis-program-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      why_ = "cannot make " + pattern + ": " + std::strerror(errno);
      return;
    }
    directory_ = pattern;
    std::error_code error;
    fs::permissions(directory_, fs::perms(0755), error);
    program_ = directory_ / built.filename();
    module_ = directory_ / "vortalis-render-film.so";
    for (const fs::path& copy : {program_, module_}) {
      if (!error) fs::copy_file(built.parent_path() / copy.filename(), copy, error);
      if (!error) fs::permissions(copy, fs::perms(0755), error);
    }
    if (error)
      why_ = "cannot copy vortalis-render and its film module to " + directory_.string() + ": " +
             error.message();
    else if (!runs_as_nobody())
      why_ = "nobody cannot run " + program_.string() + ": the temporary directory, " +
             fs::temp_directory_path().string() + ", is out of its reach";
  }
  ~CopyForNobody() {
    std::error_code ignored;
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }
  CopyForNobody(const CopyForNobody&) = delete;
  CopyForNobody& operator=(const CopyForNobody&) = delete;

  const fs::path& program() const { return program_; }
  // Why the copy cannot be run as nobody; empty when it can.
  const std::string& why() const { return why_; }

 private:
  bool runs_as_nobody() const {
    const char* program = program_.c_str();
    const char* module = module_.c_str();
    const pid_t pid = fork();
    if (pid == 0) {
      const bool reached = setgroups(0, nullptr) == 0 && setgid(nobody) == 0 &&
                           setuid(nobody) == 0 && access(program, X_OK) == 0 &&
                           access(module, R_OK) == 0;
      _exit(reached ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  fs::path directory_, program_, module_;
  std::string why_;
};

inline const CopyForNobody& copy_for_nobody() {
  static const CopyForNobody copy;
  return copy;
}

// Why this test cannot run the program as nobody, for GTEST_SKIP; empty when
// it can, or when it is not root and runs it as itself.
inline std::string why_nobody_cannot_run() { return geteuid() == 0 ? copy_for_nobody().why() : ""; }

inline Child start(const std::vector<std::string>& arguments, const Conditions& conditions = {}) {
  const bool become_nobody = conditions.as_nobody && geteuid() == 0;
  std::vector<std::string> words = {become_nobody ? copy_for_nobody().program().string()
                                                  : conditions.program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = conditions.environment;
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what is safe between fork and exec.
    const int dev_null = open("/dev/null", O_RDONLY);
    dup2(dev_null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // As from an interactive shell, whatever this test was started from.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(signal, SIG_DFL);
    const rlimit file_size{conditions.file_size, conditions.file_size};
    const rlimit cpu{conditions.cpu_seconds, RLIM_INFINITY};
    const rlimit address_space{conditions.address_space, conditions.address_space};
    if (setrlimit(RLIMIT_FSIZE, &file_size) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        setrlimit(RLIMIT_AS, &address_space) != 0)
      _exit(126);
    if (become_nobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
      _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  return Child{pid, out[0], err[0]};
}

// The longest any run of these tests may take, under the sanitizers too.
constexpr int longest_run_ms = 180'000;

// What the run wrote and how it ended. A run still going after
// longest_run_ms is a fault: it is killed and the test fails saying so.
inline Outcome finish(Child child) {
  Outcome outcome{};
  pollfd fds[2] = {{child.outfd, POLLIN, 0}, {child.errfd, POLLIN, 0}};
  int open = 2;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(longest_run_ms);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << "vortalis-render did not end within " << longest_run_ms / 1000
                    << " s: killed";
      kill(child.pid, SIGKILL);
      for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
      break;
    }
    poll(fds, 2, int(left.count()));
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      } else {
        (k == 0 ? outcome.out : outcome.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(child.pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

inline Outcome run(const std::vector<std::string>& arguments, const Conditions& conditions = {}) {
  return finish(start(arguments, conditions));
}

// Whether `name` is one of the hidden entries a run makes beside its output:
// a hidden directory or an output's lock file.
inline bool is_hidden(const std::string& name) { return name.rfind(".vortalis-render-", 0) == 0; }
inline bool is_lock_file(const std::string& name) {
  return name.rfind(".vortalis-render-lock-", 0) == 0;
}
inline bool is_hidden_directory(const std::string& name) {
  return is_hidden(name) && !is_lock_file(name);
}

// Whether the run has made its output in `directory`: a file of it open
// there (an anonymous one shows as "DIRECTORY/#INODE (deleted)") or a
// hidden directory of its own, not only the output's lock file.
inline bool making_output(const Child& child, const fs::path& directory) {
  const std::string inside = fs::canonical(directory).string() + "/";
  std::error_code error;
  const fs::path descriptors = "/proc/" + std::to_string(child.pid) + "/fd";
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(inside, 0) == 0 &&
        !is_lock_file(target.filename().string()))
      return true;
  }
  return false;
}

// Waits up to 5 s for making_output; whether it came.
inline bool wait_for_output(const Child& child, const fs::path& directory = ".") {
  for (int k = 0; k < 5000; ++k) {
    if (making_output(child, directory)) return true;
    usleep(1'000);
  }
  return false;
}

// Names in the directory, so that no temporary file is missed.
inline std::vector<std::string> listing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// `names` but the lock files, which a run leaves where it cannot remove them
// (a directory that lost its write permission) and the next run removes.
inline std::vector<std::string> without_locks(std::vector<std::string> names) {
  names.erase(std::remove_if(names.begin(), names.end(), is_lock_file), names.end());
  return names;
}

// The directory given to nobody, when this is root, so that a run as nobody
// may write there.
inline void give_to_nobody(const fs::path& directory) {
  if (geteuid() == 0 && chown(directory.c_str(), nobody, nobody) != 0) std::abort();
}

// The umask, read without changing it (this process has threads).
inline mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::stoul(line.substr(6), nullptr, 8));
  ADD_FAILURE() << "no Umask line in /proc/self/status";
  return 022;
}

// ---- On a small disk -----------------------------------------------------------------

// A run on a disk of `bytes` that it fills: a tmpfs mounted for it alone,
// in a mount namespace of its own, in a child process that reports what the
// run wrote and what it left on the disk. Made only as root.
struct SmallDisk {
  bool made = false;
  std::string why;  // when not made
  Outcome outcome{};
  std::vector<std::string> left;
};

inline SmallDisk run_on_small_disk(const std::vector<std::string>& arguments, size_t bytes) {
  SmallDisk disk;
  if (geteuid() != 0) {
    disk.why = "mounting a file system takes root";
    return disk;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The account goes beside the disk, which goes with the namespace.
    std::ofstream account("disk-account", std::ios::binary);
    const std::string size = "size=" + std::to_string(bytes);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        (mkdir("disk", 0755) != 0 && errno != EEXIST) ||
        mount("tmpfs", "disk", "tmpfs", 0, size.c_str()) != 0 || chdir("disk") != 0) {
      account << "no mount namespace with a tmpfs: " << std::strerror(errno);
      account.close();
      _exit(0);
    }
    const Outcome outcome = run(arguments);
    account << "made\n" << outcome.status << "\n" << outcome.err.size() << "\n" << outcome.err;
    for (const std::string& name : listing(".")) account << name << "\n";
    account.close();
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  const std::string text = read_file("disk-account");
  fs::remove("disk-account");
  fs::remove("disk");
  if (text.rfind("made\n", 0) != 0) {
    disk.why = text;
    return disk;
  }
  std::istringstream lines(text.substr(5));
  size_t err_size = 0;
  lines >> disk.outcome.status >> err_size;
  lines.get();
  disk.outcome.err.resize(err_size);
  lines.read(disk.outcome.err.data(), std::streamsize(err_size));
  for (std::string name; std::getline(lines, name);) disk.left.push_back(name);
  disk.made = true;
  return disk;
}

// ---- What the files should hold ------------------------------------------------------

// The options of a command line, read here in this process; the defaults,
// with no formula (choice 0), when it is refused.
inline Options options_of(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"vortalis-render"};
  for (const std::string& word : arguments) argv.push_back(word.c_str());
  const Result<CommandLine> line = read_command_line(static_cast<int>(argv.size()), argv.data());
  EXPECT_TRUE(line) << line.problem().text;
  return line ? line->options : Options{};
}

// The picture of a command line, computed here in this process.
inline Bytes expected_pixels(const std::vector<std::string>& arguments) {
  const Options options = options_of(arguments);
  if (options.choice == 0) return {};
  Result<Image> image = make_image(options.width, options.height);
  EXPECT_TRUE(image) << image.problem().text;
  if (!image) return {};
  Progress quiet;
  render_image(options, *image, quiet);
  return Bytes(image->pixels.get(),
               image->pixels.get() + size_t(options.width) * size_t(options.height));
}

// The picture of a command line drawn in doubles, from the doubles nearest
// its window: what a deep window's digits would be lost to.
inline Bytes pixels_in_doubles(const std::vector<std::string>& arguments) {
  const Options o = options_of(arguments);
  if (o.choice == 0) return {};
  const engine::Window w = engine::double_window(o.window);
  const engine::Picture picture =
      engine::formula_picture(o.choice, w.xcorner, w.xside, w.ycorner, w.yside, o.width, o.height,
                              o.invflag, o.scheme);
  Bytes pixels(size_t(o.width) * size_t(o.height));
  engine::draw_picture_into(picture, pixels.data(), size_t(o.width));
  return pixels;
}

// The colour table of rotation `offset` in 8 bits, from the cycling's rule:
// entry z of 1 to 255 shows palette[z + offset], less 255 past 255.
inline Bytes rotated_table(int offset) {
  Bytes table(768);
  for (int z = 0; z < 256; ++z) {
    int y = z;
    if (z > 0) {
      y = z + offset;
      if (y > 255) y -= 255;
    }
    for (int k = 0; k < 3; ++k) table[size_t(3 * z + k)] = uint8_t(engine::palette[y][k] << 2);
  }
  return table;
}

// ---- PNG through libpng ------------------------------------------------------------

struct PngFile {
  bool read = false;
  uint32_t width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  Bytes palette;  // 3 bytes an entry
  Bytes pixels;
  std::vector<std::pair<std::string, std::string>> texts;
};

inline PngFile read_png(const fs::path& path) {
  PngFile result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    result.read = false;
    return result;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  result.width = png_get_image_width(png, info);
  result.height = png_get_image_height(png, info);
  result.bit_depth = png_get_bit_depth(png, info);
  result.color_type = png_get_color_type(png, info);
  png_colorp colors = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colors, &count) != 0)
    for (int k = 0; k < count; ++k)
      result.palette.insert(result.palette.end(), {colors[k].red, colors[k].green, colors[k].blue});
  result.pixels.resize(size_t(result.width) * result.height);
  for (uint32_t row = 0; row < result.height; ++row)
    png_read_row(png, &result.pixels[size_t(row) * result.width], nullptr);
  png_read_end(png, info);
  png_textp texts = nullptr;
  int text_count = png_get_text(png, info, &texts, nullptr);
  for (int k = 0; k < text_count; ++k) result.texts.emplace_back(texts[k].key, texts[k].text);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  result.read = true;
  return result;
}

inline std::string png_text(const PngFile& png, const std::string& key) {
  for (const auto& [k, text] : png.texts)
    if (k == key) return text;
  return "";
}

// ---- GIF through giflib ------------------------------------------------------------

struct GifFrame {
  Bytes colors;  // the table in force: local, else global
  Bytes pixels;
  int delay_cs = -1;
  bool local = false;
};

struct GifFile {
  bool read = false;
  std::string signature;
  int width = 0, height = 0;
  std::vector<GifFrame> frames;
  bool loops = false;  // NETSCAPE2.0, loop count 0
  std::string comment;
};

inline Bytes table(const ColorMapObject* map) {
  Bytes out;
  if (map == nullptr) return out;
  for (int k = 0; k < map->ColorCount; ++k)
    out.insert(out.end(), {map->Colors[k].Red, map->Colors[k].Green, map->Colors[k].Blue});
  return out;
}

inline GifFile read_gif(const fs::path& path) {
  GifFile result;
  const Bytes bytes = read_file<Bytes>(path);
  if (bytes.size() >= 6) result.signature.assign(bytes.begin(), bytes.begin() + 6);
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return result;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return result;
  }
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  const Bytes global = table(gif->SColorMap);
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& image = gif->SavedImages[k];
    GifFrame frame;
    frame.local = image.ImageDesc.ColorMap != nullptr;
    frame.colors = frame.local ? table(image.ImageDesc.ColorMap) : global;
    frame.pixels.assign(image.RasterBits,
                        image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, k, &control) == GIF_OK) frame.delay_cs = control.DelayTime;
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        result.loops =
            data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
      }
      if (block.Function == COMMENT_EXT_FUNC_CODE)
        result.comment.append(reinterpret_cast<char*>(block.Bytes), size_t(block.ByteCount));
      if (block.Function == CONTINUE_EXT_FUNC_CODE && e > 0 &&
          image.ExtensionBlocks[e - 1].Function == COMMENT_EXT_FUNC_CODE)
        result.comment.append(reinterpret_cast<char*>(block.Bytes), size_t(block.ByteCount));
    }
    result.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  result.read = true;
  return result;
}

}  // namespace
