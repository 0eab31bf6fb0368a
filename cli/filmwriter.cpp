// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's calls each checked; the first failure is kept as the problem, and
// the caller removes the file. The muxer writes through the descriptor
// (cli/filmio.h).
#include "cli/filmwriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/sha.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "cli/filmio.h"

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
// The most that a WebM film's cluster holds: the file is written every
// 64 KiB of coded film, and a full disk is found within a frame or two.
constexpr int webm_cluster_bytes = 64 << 10;
// Chroma is kept in sixteenths, so that a block's mean is rounded once.
constexpr int chroma_fraction = 16;
constexpr int sha256_bytes = 32;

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

// An option of the encoder's own and its value.
struct Setting {
  const char* name;
  std::string value;
};

std::vector<Setting> encoder_settings(const FilmSettings& settings) {
  const std::string crf = std::to_string(settings.crf);
  if (settings.video == Video::mp4)
    return {{"preset", "medium"}, {"crf", crf}, {"rc-lookahead", "20"}};
  // "good" at speed 4 with rows on threads is VP9's usual trade of speed for
  // size.
  return {{"crf", crf}, {"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}};
}

const Codec* codec_of(Video video) {
  for (const Codec& known : codecs)
    if (known.video == video) return &known;
  return nullptr;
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
  // VP9 at constant quality wants no bit rate.
  if (settings_.video == Video::webm) encoder_->bit_rate = 0;
  for (const Setting& setting : encoder_settings(settings_))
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
  write_through(*format_, file_, fd_);
  av_dict_set(&format_->metadata, "comment", settings_.comment.c_str(), 0);
  if (!settings_.part.empty())
    av_dict_set(&format_->metadata, part_metadata_key, settings_.part.c_str(), 0);
  AVDictionary* muxing = nullptr;
  // The index before the frames, so that a player can start before it has
  // the whole file.
  if (settings_.video == Video::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
  // A WebM film's muxer holds each cluster in memory until it ends, by
  // default after 5 MiB or 5 s of film: the file would be written only
  // every few seconds of the run, and a full disk told that late.
  if (settings_.video == Video::webm)
    av_dict_set(&muxing, "cluster_size_limit", std::to_string(webm_cluster_bytes).c_str(), 0);
  const int written = avformat_write_header(format_, &muxing);
  av_dict_free(&muxing);
  if (written < 0) return write_problem(written);
  // The header goes to the file now, not with the first full buffer, so
  // that a disk full already stops the run before any frame is computed.
  avio_flush(file_);
  if (file_->error < 0) return write_problem(file_->error);
  return {};
}

Result<> Coder::start() {
  const Codec* codec = codec_of(settings_.video);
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
  if (const int status = finish_writing(*format_, file_); status < 0) return write_problem(status);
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

std::string film_identity(const FilmSettings& settings) {
  std::string coding = settings.comment + "\ncoded: yuv420p bt709 limited";
  if (const Codec* codec = codec_of(settings.video))
    coding += std::string(" ") + codec->muxer + " " + codec->encoder;
  for (const Setting& setting : encoder_settings(settings))
    coding += std::string(" ") + setting.name + "=" + setting.value;
  uint8_t digest[sha256_bytes];
  AVSHA* sha = av_sha_alloc();
  if (sha == nullptr) return "";
  av_sha_init(sha, sha256_bytes * 8);
  av_sha_update(sha, reinterpret_cast<const uint8_t*>(coding.data()), coding.size());
  av_sha_final(sha, digest);
  av_free(sha);
  return hex_text(digest, sizeof digest);
}

extern "C" {
// The module's one export, looked up by film_module_symbol.
[[gnu::visibility("default")]] extern const FilmModule vortalis_film_module;
const FilmModule vortalis_film_module = {VORTALIS_VERSION, start_film, film_identity,
                                         read_video_part, join_video};
}
