// FFmpeg's calls each checked; the first failure is kept as the problem, and
// the caller removes the file.
#include "cli/filmwriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

namespace {

// BT.709: luma weights, and the divisors that scale blue and red difference
// to -0.5 .. 0.5.
constexpr double weight_red = 0.2126, weight_green = 0.7152, weight_blue = 0.0722;
constexpr double blue_scale = 1.8556, red_scale = 1.5748;
// Limited range: luma 16 to 235, chroma 16 to 240 around 128.
constexpr double luma_black = 16, luma_span = 219, chroma_middle = 128, chroma_span = 224;
// Threads of the encoder: more save little time and take memory (each holds
// frames of its own).
constexpr unsigned most_encoder_threads = 8;
// Chroma is kept in sixteenths, so that a block's mean is rounded once.
constexpr int chroma_fraction = 16;

struct Codec {
  Format format;
  const char* muxer;
  const char* encoder;
};

// clang-format off
const Codec codecs[] = {
  // format        muxer   encoder
  {Format::mp4,  "mp4",  "libx264"},
  {Format::webm, "webm", "libvpx-vp9"},
};
// clang-format on

std::string fault(const char* what, int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(error, text, sizeof text);
  return std::string(what) + ": " + text;
}

}  // namespace

struct FilmWriter {
  FilmSettings settings;
  AVFormatContext* format = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t next_pts = 0;
  bool opened = false;  // the file is open in format->pb

  // The colour table the conversion tables were made for.
  uint8_t colors[256][3] = {};
  bool tables = false;
  uint8_t luma[256] = {};
  int blue[256] = {}, red[256] = {};  // chroma, in sixteenths
};

namespace {

void make_tables(FilmWriter& writer, const uint8_t colors[256][3]) {
  for (int z = 0; z < 256; ++z) {
    const double r = colors[z][0] << 2, g = colors[z][1] << 2, b = colors[z][2] << 2;
    const double y = weight_red * r + weight_green * g + weight_blue * b;
    writer.luma[z] = uint8_t(std::lround(luma_black + luma_span * y / 255));
    writer.blue[z] = int(
        std::lround(chroma_fraction * (chroma_middle + chroma_span * (b - y) / blue_scale / 255)));
    writer.red[z] = int(
        std::lround(chroma_fraction * (chroma_middle + chroma_span * (r - y) / red_scale / 255)));
    for (int k = 0; k < 3; ++k) writer.colors[z][k] = colors[z][k];
  }
  writer.tables = true;
}

bool same_table(const FilmWriter& writer, const uint8_t colors[256][3]) {
  for (int z = 0; z < 256; ++z)
    for (int k = 0; k < 3; ++k)
      if (writer.colors[z][k] != colors[z][k]) return false;
  return writer.tables;
}

void convert(const FilmWriter& writer, const Image& image, AVFrame& frame) {
  const int width = image.width, height = image.height;
  const uint8_t* pixels = image.pixels.get();
  for (int row = 0; row < height; ++row) {
    const uint8_t* from = pixels + size_t(row) * size_t(width);
    uint8_t* to = frame.data[0] + size_t(row) * size_t(frame.linesize[0]);
    for (int col = 0; col < width; ++col) to[col] = writer.luma[from[col]];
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
        sum_blue += writer.blue[z];
        sum_red += writer.red[z];
      }
      constexpr int whole = 4 * chroma_fraction;
      blue[col] = uint8_t((sum_blue + whole / 2) / whole);
      red[col] = uint8_t((sum_red + whole / 2) / whole);
    }
  }
}

// Hands every packet the encoder has ready to the muxer; at the end of the
// stream, until the encoder is empty.
bool write_packets(FilmWriter& writer, std::string& problem) {
  for (;;) {
    const int received = avcodec_receive_packet(writer.encoder, writer.packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) {
      problem = fault("cannot code the film", received);
      return false;
    }
    av_packet_rescale_ts(writer.packet, writer.encoder->time_base, writer.stream->time_base);
    writer.packet->stream_index = writer.stream->index;
    const int written = av_interleaved_write_frame(writer.format, writer.packet);
    if (written < 0) {
      problem = fault(("cannot write " + writer.settings.name).c_str(), written);
      return false;
    }
  }
}

bool set_option(void* object, const char* name, const std::string& value, std::string& problem) {
  const int set = av_opt_set(object, name, value.c_str(), 0);
  if (set >= 0) return true;
  problem = fault(("cannot set the encoder's " + std::string(name)).c_str(), set);
  return false;
}

// The encoder's own settings: quality, and how hard it works for it.
bool set_quality(FilmWriter& writer, std::string& problem) {
  void* own = writer.encoder->priv_data;
  const std::string crf = std::to_string(writer.settings.crf);
  if (writer.settings.format == Format::mp4)
    return set_option(own, "preset", "medium", problem) && set_option(own, "crf", crf, problem) &&
           set_option(own, "rc-lookahead", "20", problem);
  // VP9 at constant quality wants no bit rate; "good" at speed 4 with rows
  // on threads is its usual trade of speed for size.
  writer.encoder->bit_rate = 0;
  return set_option(own, "crf", crf, problem) && set_option(own, "deadline", "good", problem) &&
         set_option(own, "cpu-used", "4", problem) && set_option(own, "row-mt", "1", problem);
}

bool start(FilmWriter& writer, const std::string& path, std::string& problem) {
  const FilmSettings& settings = writer.settings;
  const Codec* codec = nullptr;
  for (const Codec& known : codecs)
    if (known.format == settings.format) codec = &known;
  if (codec == nullptr) {
    problem = "no film format for " + settings.name;
    return false;
  }
  const std::string url = "file:" + path;
  int status = avformat_alloc_output_context2(&writer.format, nullptr, codec->muxer, url.c_str());
  if (status < 0 || writer.format == nullptr) {
    problem = fault("cannot start the film", status < 0 ? status : AVERROR(ENOMEM));
    return false;
  }
  const AVCodec* encoder = avcodec_find_encoder_by_name(codec->encoder);
  if (encoder == nullptr) {
    problem = std::string("this FFmpeg has no ") + codec->encoder + " encoder";
    return false;
  }
  writer.stream = avformat_new_stream(writer.format, nullptr);
  writer.encoder = avcodec_alloc_context3(encoder);
  writer.frame = av_frame_alloc();
  writer.packet = av_packet_alloc();
  if (writer.stream == nullptr || writer.encoder == nullptr || writer.frame == nullptr ||
      writer.packet == nullptr) {
    problem = "not enough memory for the film's encoder";
    return false;
  }

  AVCodecContext& c = *writer.encoder;
  c.width = settings.width;
  c.height = settings.height;
  c.pix_fmt = AV_PIX_FMT_YUV420P;
  c.time_base = AVRational{1, settings.frames_per_second};
  c.framerate = AVRational{settings.frames_per_second, 1};
  c.sample_aspect_ratio = AVRational{1, 1};
  c.color_range = AVCOL_RANGE_MPEG;
  c.colorspace = AVCOL_SPC_BT709;
  c.color_primaries = AVCOL_PRI_BT709;
  c.color_trc = AVCOL_TRC_IEC61966_2_1;  // the palette's colours are sRGB
  c.chroma_sample_location = AVCHROMA_LOC_CENTER;
  c.thread_count =
      int(std::min(std::max(std::thread::hardware_concurrency(), 1u), most_encoder_threads));
  if (writer.format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (!set_quality(writer, problem)) return false;
  status = avcodec_open2(&c, encoder, nullptr);
  if (status < 0) {
    problem = fault("cannot start the film's encoder", status);
    return false;
  }
  status = avcodec_parameters_from_context(writer.stream->codecpar, &c);
  if (status < 0) {
    problem = fault("cannot start the film's stream", status);
    return false;
  }
  writer.stream->time_base = c.time_base;
  writer.stream->avg_frame_rate = c.framerate;

  writer.frame->format = c.pix_fmt;
  writer.frame->width = c.width;
  writer.frame->height = c.height;
  status = av_frame_get_buffer(writer.frame, 0);
  if (status < 0) {
    problem = fault("not enough memory for a frame", status);
    return false;
  }

  status = avio_open(&writer.format->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (status < 0) {
    problem = fault(("cannot write " + settings.name).c_str(), status);
    return false;
  }
  writer.opened = true;
  av_dict_set(&writer.format->metadata, "comment", settings.comment.c_str(), 0);
  AVDictionary* muxing = nullptr;
  // The index before the frames, so that a player can start before it has
  // the whole file.
  if (settings.format == Format::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
  status = avformat_write_header(writer.format, &muxing);
  av_dict_free(&muxing);
  if (status < 0) {
    problem = fault(("cannot write " + settings.name).c_str(), status);
    return false;
  }
  return true;
}

}  // namespace

FilmWriter* film_open(const std::string& path, const FilmSettings& settings, std::string& problem) {
  // FFmpeg's own messages would break the one line a failure gets; its
  // errors come back as codes and are told from those.
  av_log_set_level(AV_LOG_QUIET);
  auto* writer = new (std::nothrow) FilmWriter;
  if (writer == nullptr) {
    problem = "not enough memory for the film's encoder";
    return nullptr;
  }
  writer->settings = settings;
  if (start(*writer, path, problem)) return writer;
  film_close(writer);
  return nullptr;
}

bool film_frame(FilmWriter& writer, const Image& image, const uint8_t colors[256][3],
                std::string& problem) {
  if (!same_table(writer, colors)) make_tables(writer, colors);
  int status = av_frame_make_writable(writer.frame);
  if (status < 0) {
    problem = fault("not enough memory for a frame", status);
    return false;
  }
  convert(writer, image, *writer.frame);
  writer.frame->pts = writer.next_pts++;
  status = avcodec_send_frame(writer.encoder, writer.frame);
  if (status < 0) {
    problem = fault("cannot code the film", status);
    return false;
  }
  return write_packets(writer, problem);
}

bool film_finish(FilmWriter& writer, std::string& problem) {
  const int drained = avcodec_send_frame(writer.encoder, nullptr);
  if (drained < 0) {
    problem = fault("cannot code the film", drained);
    return false;
  }
  if (!write_packets(writer, problem)) return false;
  int status = av_write_trailer(writer.format);
  if (status >= 0 && writer.format->pb->error < 0) status = writer.format->pb->error;
  if (status < 0) {
    problem = fault(("cannot write " + writer.settings.name).c_str(), status);
    return false;
  }
  writer.opened = false;
  status = avio_closep(&writer.format->pb);
  if (status < 0) {
    problem = fault(("cannot write " + writer.settings.name).c_str(), status);
    return false;
  }
  return true;
}

void film_close(FilmWriter* writer) {
  if (writer == nullptr) return;
  avcodec_free_context(&writer->encoder);
  av_frame_free(&writer->frame);
  av_packet_free(&writer->packet);
  if (writer->format != nullptr) {
    if (writer->opened) avio_closep(&writer->format->pb);
    avformat_free_context(writer->format);
  }
  delete writer;
}
