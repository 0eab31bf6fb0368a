// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's calls each checked; the first failure is kept as the problem, and
// the caller removes the file.
//
// The muxer writes through an AVIOContext of our own over the descriptor
// that the output file was made with, at positions of its own (it seeks to
// fill in sizes), and MP4's faststart, which reads the film back to move its
// index to the front, opens another such context over the same descriptor
// instead of the file's name: nothing is ever opened by name.
#include "cli/filmwriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "cli/memory.h"

namespace {

// BT.709: luma weights, and the divisors that scale blue and red difference
// to -0.5 .. 0.5.
constexpr double weight_red = 0.2126, weight_green = 0.7152, weight_blue = 0.0722;
constexpr double blue_scale = 1.8556, red_scale = 1.5748;
// Limited range: luma 16 to 235, chroma 16 to 240 around 128.
constexpr double luma_black = 16, luma_span = 219, chroma_middle = 128, chroma_span = 224;
// Threads of the encoder: more save little time and take memory (each holds
// frames of its own).
constexpr int most_encoder_threads = 8;
// Chroma is kept in sixteenths, so that a block's mean is rounded once.
constexpr int chroma_fraction = 16;
// The buffer of each context over the descriptor.
constexpr int io_buffer_bytes = 1 << 16;

struct Codec {
  Video video;
  const char* muxer;
  const char* encoder;
};

// clang-format off
const Codec codecs[] = {
  // video        muxer   encoder
  {Video::mp4,  "mp4",  "libx264"},
  {Video::webm, "webm", "libvpx-vp9"},
};
// clang-format on

std::string fault(const std::string& what, int error) {
  if (error == AVERROR(ENOMEM)) return what + ": not enough memory";
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(error, text, sizeof text);
  return what + ": " + text;
}

// An FFmpeg call's status: below 0, the problem of `what` with FFmpeg's
// reason for it, or with lack of memory where that is what it was
// (cli/memory.h).
Result<> checked(int status, const std::string& what) {
  if (status >= 0) return {};
  return Problem{fault(what, memory_to_spare() ? status : AVERROR(ENOMEM))};
}

// ---- The film's file: a context over the descriptor -------------------------------

// Where a context reads or writes next in the file.
struct FileIo {
  int fd;
  int64_t position = 0;
};

int write_bytes(void* opaque, uint8_t* bytes, int count) {
  auto& io = *static_cast<FileIo*>(opaque);
  for (int done = 0; done < count;) {
    const ssize_t n = pwrite(io.fd, bytes + done, size_t(count - done), off_t(io.position));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    done += int(n);
    io.position += n;
  }
  return count;
}

int read_bytes(void* opaque, uint8_t* into, int count) {
  auto& io = *static_cast<FileIo*>(opaque);
  for (;;) {
    const ssize_t n = pread(io.fd, into, size_t(count), off_t(io.position));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    io.position += n;
    return int(n);
  }
}

int64_t seek_to(void* opaque, int64_t offset, int whence) {
  auto& io = *static_cast<FileIo*>(opaque);
  struct stat file;
  if ((whence & AVSEEK_SIZE) != 0 || whence == SEEK_END) {
    if (fstat(io.fd, &file) != 0) return AVERROR(errno);
    if ((whence & AVSEEK_SIZE) != 0) return file.st_size;
    offset += file.st_size;
  } else if (whence == SEEK_CUR) {
    offset += io.position;
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  return io.position = offset;
}

// A context over `io`, for writing or reading; null without memory.
AVIOContext* open_io(FileIo& io, bool writing) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(io_buffer_bytes));
  if (buffer == nullptr) return nullptr;
  AVIOContext* context =
      avio_alloc_context(buffer, io_buffer_bytes, writing ? 1 : 0, &io,
                         writing ? nullptr : read_bytes, writing ? write_bytes : nullptr, seek_to);
  if (context == nullptr) av_free(buffer);
  return context;
}

void close_io(AVIOContext*& context) {
  if (context == nullptr) return;
  av_freep(&context->buffer);
  avio_context_free(&context);
}

// The muxer's reopening of the film (faststart's reading): a reading
// context over the same descriptor, whatever the name.
int open_again(AVFormatContext* format, AVIOContext** context, const char*, int flags,
               AVDictionary**) {
  if (flags != AVIO_FLAG_READ) return AVERROR(EPERM);
  auto io = std::make_unique<FileIo>(FileIo{*static_cast<const int*>(format->opaque)});
  *context = open_io(*io, false);
  if (*context == nullptr) return AVERROR(ENOMEM);
  io.release();
  return 0;
}

int close_again(AVFormatContext*, AVIOContext* context) {
  delete static_cast<FileIo*>(context->opaque);
  close_io(context);
  return 0;
}

// ---- Colours ---------------------------------------------------------------------

// The conversion of a colour table to yuv420p, made once per table.
struct ColorTables {
  uint8_t colors[256][3] = {};  // the table they were made for
  bool made = false;
  uint8_t luma[256] = {};
  int blue[256] = {}, red[256] = {};  // chroma, in sixteenths

  bool made_for(const uint8_t table[256][3]) const {
    return made && std::memcmp(colors, table, sizeof colors) == 0;
  }

  void make(const uint8_t table[256][3]) {
    for (int z = 0; z < 256; ++z) {
      const double r = table[z][0] << 2, g = table[z][1] << 2, b = table[z][2] << 2;
      const double y = weight_red * r + weight_green * g + weight_blue * b;
      luma[z] = uint8_t(std::lround(luma_black + luma_span * y / 255));
      blue[z] = int(std::lround(chroma_fraction *
                                (chroma_middle + chroma_span * (b - y) / blue_scale / 255)));
      red[z] = int(
          std::lround(chroma_fraction * (chroma_middle + chroma_span * (r - y) / red_scale / 255)));
    }
    std::memcpy(colors, table, sizeof colors);
    made = true;
  }
};

// `pixels` into `frame`, of their size, through the tables.
void convert(const ColorTables& tables, const uint8_t* pixels, AVFrame& frame) {
  const int width = frame.width, height = frame.height;
  for (int row = 0; row < height; ++row) {
    const uint8_t* from = pixels + size_t(row) * size_t(width);
    uint8_t* to = frame.data[0] + size_t(row) * size_t(frame.linesize[0]);
    for (int col = 0; col < width; ++col) to[col] = tables.luma[from[col]];
  }
  // Blocks at an odd edge hold one pixel across or down, not two.
  for (int row = 0; row < (height + 1) / 2; ++row) {
    const uint8_t* top = pixels + size_t(2 * row) * size_t(width);
    const uint8_t* bottom = 2 * row + 1 < height ? top + width : top;
    uint8_t* blue = frame.data[1] + size_t(row) * size_t(frame.linesize[1]);
    uint8_t* red = frame.data[2] + size_t(row) * size_t(frame.linesize[2]);
    for (int col = 0; col < (width + 1) / 2; ++col) {
      const int left = 2 * col, right = 2 * col + 1 < width ? 2 * col + 1 : 2 * col;
      const uint8_t block[4] = {top[left], top[right], bottom[left], bottom[right]};
      int sum_blue = 0, sum_red = 0;
      for (uint8_t z : block) {
        sum_blue += tables.blue[z];
        sum_red += tables.red[z];
      }
      constexpr int whole = 4 * chroma_fraction;
      blue[col] = uint8_t((sum_blue + whole / 2) / whole);
      red[col] = uint8_t((sum_red + whole / 2) / whole);
    }
  }
}

// ---- The coder -------------------------------------------------------------------

class Coder final : public FilmWriter {
 public:
  Coder(int fd, const FilmSettings& settings) : settings_(settings), fd_(fd), io_{fd} {}
  ~Coder() override;

  Result<> start();
  Result<> frame(const uint8_t* pixels, const uint8_t colors[256][3]) override;
  Result<> finish() override;

 private:
  Result<> open_muxer(const Codec& codec);
  Result<> open_encoder(const AVCodec& encoder);
  Result<> open_file();
  Result<> set_quality();
  Result<> set_option(const char* name, const std::string& value);
  Result<> write_packets();
  Problem write_problem(int status) const {
    return Problem{fault("cannot write " + settings_.name, status)};
  }

  FilmSettings settings_;
  int fd_;     // the file, for faststart's reading too
  FileIo io_;  // where the muxer writes
  AVIOContext* file_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int64_t next_pts_ = 0;
  ColorTables tables_;
};

Coder::~Coder() {
  avcodec_free_context(&encoder_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avformat_free_context(format_);
  close_io(file_);
}

// Hands every packet the encoder has ready to the muxer; at the end of the
// stream, until the encoder is empty.
Result<> Coder::write_packets() {
  for (;;) {
    const int received = avcodec_receive_packet(encoder_, packet_);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
    if (Result<> coded = checked(received, "cannot code the film"); !coded) return coded;
    av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    const int written = av_interleaved_write_frame(format_, packet_);
    if (written < 0) return write_problem(written);
  }
}

Result<> Coder::set_option(const char* name, const std::string& value) {
  return checked(av_opt_set(encoder_->priv_data, name, value.c_str(), 0),
                 "cannot set the encoder's " + std::string(name));
}

// The encoder's own settings: quality, and how hard it works for it.
Result<> Coder::set_quality() {
  const std::string crf = std::to_string(settings_.crf);
  struct Setting {
    const char* name;
    std::string value;
  };
  std::vector<Setting> own;
  if (settings_.video == Video::mp4) {
    own = {{"preset", "medium"}, {"crf", crf}, {"rc-lookahead", "20"}};
  } else {
    // VP9 at constant quality wants no bit rate; "good" at speed 4 with rows
    // on threads is its usual trade of speed for size.
    encoder_->bit_rate = 0;
    own = {{"crf", crf}, {"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}};
  }
  for (const Setting& setting : own)
    if (Result<> set = set_option(setting.name, setting.value); !set) return set;
  return {};
}

Result<> Coder::open_muxer(const Codec& codec) {
  // The name is only told, never opened.
  const int status =
      avformat_alloc_output_context2(&format_, nullptr, codec.muxer, settings_.name.c_str());
  if (Result<> made = checked(format_ == nullptr && status >= 0 ? AVERROR(ENOMEM) : status,
                              "cannot start the film");
      !made)
    return made;
  stream_ = avformat_new_stream(format_, nullptr);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (stream_ == nullptr || frame_ == nullptr || packet_ == nullptr)
    return Problem{"not enough memory for the film's encoder"};
  return {};
}

Result<> Coder::open_encoder(const AVCodec& encoder) {
  encoder_ = avcodec_alloc_context3(&encoder);
  if (encoder_ == nullptr) return Problem{"not enough memory for the film's encoder"};
  AVCodecContext& c = *encoder_;
  c.width = settings_.width;
  c.height = settings_.height;
  c.pix_fmt = AV_PIX_FMT_YUV420P;
  c.time_base = AVRational{1, settings_.frames_per_second};
  c.framerate = AVRational{settings_.frames_per_second, 1};
  c.sample_aspect_ratio = AVRational{1, 1};
  c.color_range = AVCOL_RANGE_MPEG;
  c.colorspace = AVCOL_SPC_BT709;
  c.color_primaries = AVCOL_PRI_BT709;
  c.color_trc = AVCOL_TRC_IEC61966_2_1;  // the palette's colours are sRGB
  c.chroma_sample_location = AVCHROMA_LOC_CENTER;
  c.thread_count = std::clamp(settings_.threads, 1, most_encoder_threads);
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (Result<> set = set_quality(); !set) return set;
  if (Result<> opened =
          checked(avcodec_open2(&c, &encoder, nullptr), "cannot start the film's encoder");
      !opened)
    return opened;
  if (Result<> copied = checked(avcodec_parameters_from_context(stream_->codecpar, &c),
                                "cannot start the film's stream");
      !copied)
    return copied;
  stream_->time_base = c.time_base;
  stream_->avg_frame_rate = c.framerate;
  frame_->format = c.pix_fmt;
  frame_->width = c.width;
  frame_->height = c.height;
  return checked(av_frame_get_buffer(frame_, 0), "not enough memory for a frame");
}

Result<> Coder::open_file() {
  file_ = open_io(io_, true);
  if (file_ == nullptr) return Problem{"not enough memory for the film's encoder"};
  format_->pb = file_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->opaque = &fd_;
  format_->io_open = open_again;
  format_->io_close2 = close_again;
  av_dict_set(&format_->metadata, "comment", settings_.comment.c_str(), 0);
  AVDictionary* muxing = nullptr;
  // The index before the frames, so that a player can start before it has
  // the whole file.
  if (settings_.video == Video::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
  const int written = avformat_write_header(format_, &muxing);
  av_dict_free(&muxing);
  if (written < 0) return write_problem(written);
  // The header goes to the file now, not with the first full buffer: a
  // WebM film's muxer holds its clusters back for seconds of film, and a
  // full disk should stop the run before the frames are computed.
  avio_flush(file_);
  if (file_->error < 0) return write_problem(file_->error);
  return {};
}

Result<> Coder::start() {
  const Codec* codec = nullptr;
  for (const Codec& known : codecs)
    if (known.video == settings_.video) codec = &known;
  if (codec == nullptr) return Problem{"no film format for " + settings_.name};
  if (Result<> muxer = open_muxer(*codec); !muxer) return muxer;
  const AVCodec* encoder = avcodec_find_encoder_by_name(codec->encoder);
  if (encoder == nullptr)
    return Problem{std::string("this FFmpeg has no ") + codec->encoder + " encoder"};
  if (Result<> opened = open_encoder(*encoder); !opened) return opened;
  return open_file();
}

Result<> Coder::frame(const uint8_t* pixels, const uint8_t colors[256][3]) {
  if (!tables_.made_for(colors)) tables_.make(colors);
  if (Result<> writable = checked(av_frame_make_writable(frame_), "not enough memory for a frame");
      !writable)
    return writable;
  convert(tables_, pixels, *frame_);
  frame_->pts = next_pts_++;
  if (Result<> sent = checked(avcodec_send_frame(encoder_, frame_), "cannot code the film"); !sent)
    return sent;
  return write_packets();
}

Result<> Coder::finish() {
  if (Result<> drained = checked(avcodec_send_frame(encoder_, nullptr), "cannot code the film");
      !drained)
    return drained;
  if (Result<> written = write_packets(); !written) return written;
  int status = av_write_trailer(format_);
  avio_flush(file_);
  if (status >= 0 && file_->error < 0) status = file_->error;
  if (status < 0) return write_problem(status);
  return {};
}

}  // namespace

Result<std::unique_ptr<FilmWriter>> start_film(int fd, const FilmSettings& settings) {
  // FFmpeg's own messages would break the one line a failure gets; its
  // errors come back as codes and are told from those.
  av_log_set_level(AV_LOG_QUIET);
  auto coder = std::make_unique<Coder>(fd, settings);
  if (Result<> started = coder->start(); !started) return started.problem();
  return std::unique_ptr<FilmWriter>(std::move(coder));
}

extern "C" {
// The module's one export, looked up by film_module_symbol.
[[gnu::visibility("default")]] extern const FilmModule vortalis_film_module;
const FilmModule vortalis_film_module = {VORTALIS_VERSION, start_film};
}
