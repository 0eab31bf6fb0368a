// SPDX-License-Identifier: GPL-3.0-or-later
// MP4 and WebM parts, read and joined through libavformat by descriptor
// (cli/filmio.h), as FFmpeg's remuxing example copies a stream: demux each
// packet, give it the output's timestamps, mux it; nothing is decoded or
// coded again.
//
// A part is read through to its end before anything is written: its record
// and the film's comment from its metadata, its codec's parameters, and every
// packet of its one stream, which must begin with a key frame, be whole, and
// show each of its frames once at its frame rate. The join then numbers each
// part's frames on from the frames before it, in frames of the film's rate
// (the container's own units may round them: WebM's are milliseconds), and
// writes them into a muxer set up as the film writer's (cli/filmwriter.cpp).
#include "cli/filmwriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <memory>

#include "cli/filmio.h"

namespace {

// libavformat's name for the container, its muxer's and its demuxer's.
const char* container_of(Video video) { return video == Video::mp4 ? "mp4" : "webm"; }

struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// A film open for reading at a descriptor: its one video stream, packet by
// packet.
class Input {
 public:
  explicit Input(int fd) : io_{fd} {}
  ~Input() {
    avformat_close_input(&format_);
    close_io(file_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The problem when the file is no `video` film.
  Result<> open(Video video);

  const AVFormatContext& format() const { return *format_; }
  const AVStream& stream() const { return *format_->streams[stream_]; }
  AVRational frame_time() const { return av_inv_q(stream().avg_frame_rate); }

  // The stream's next packet into `packet`: 0, AVERROR_EOF at the end of
  // the file, or the error that stopped the reading.
  int next(AVPacket* packet);

  // `time`, in the stream's units, in frames of the film's rate; false when
  // it is no whole frame's time as a muxer rounds it.
  bool in_frames(int64_t time, int64_t& frames) const;

 private:
  FileIo io_;
  AVIOContext* file_ = nullptr;
  AVFormatContext* format_ = nullptr;
  int stream_ = 0;
};

Result<> Input::open(Video video) {
  const std::string kind = video == Video::mp4 ? "MP4" : "WebM";
  file_ = open_io(io_, false);
  format_ = avformat_alloc_context();
  if (file_ == nullptr || format_ == nullptr) return Problem{"not enough memory to read it"};
  format_->pb = file_;
  const AVInputFormat* container = av_find_input_format(container_of(video));
  if (const int opened = avformat_open_input(&format_, nullptr, container, nullptr); opened < 0)
    return Problem{fault("is no " + kind + " film", opened)};
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream_ < 0 || format_->nb_streams != 1)
    return Problem{"is no " + kind + " film of one video stream"};
  return {};
}

int Input::next(AVPacket* packet) {
  for (;;) {
    av_packet_unref(packet);
    const int read = av_read_frame(format_, packet);
    if (read < 0 || packet->stream_index == stream_) return read;
  }
}

bool Input::in_frames(int64_t time, int64_t& frames) const {
  const AVRational frame = frame_time(), units = stream().time_base;
  frames = av_rescale_q_rnd(time, units, frame, AV_ROUND_NEAR_INF);
  return av_rescale_q_rnd(frames, frame, units, AV_ROUND_NEAR_INF) == time;
}

// What every part of a join shares: the codec and its parameters, the
// picture's size and form, and the rate.
std::string coding_of(const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  std::string text = std::string(avcodec_get_name(p.codec_id)) + " " + std::to_string(p.width) +
                     "x" + std::to_string(p.height) + " format " + std::to_string(p.format) +
                     " profile " + std::to_string(p.profile) + " at " +
                     std::to_string(stream.avg_frame_rate.num) + "/" +
                     std::to_string(stream.avg_frame_rate.den) + " extradata ";
  return text + hex_text(p.extradata, size_t(std::max(p.extradata_size, 0)));
}

std::string metadata(const AVFormatContext& format, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(format.metadata, key, nullptr, 0);
  return entry == nullptr ? "" : entry->value;
}

// Reads the packets of `input` to its end; "" when they are its frames from
// a key frame on, each once and whole, else what is wrong. `frames` counts
// those read whole.
std::string read_frames(Input& input, int& frames) {
  const Packet packet(av_packet_alloc());
  if (!packet) return "not enough memory to read it";
  if (input.stream().avg_frame_rate.num <= 0 || input.stream().avg_frame_rate.den <= 0)
    return "it has no frame rate";
  std::vector<int64_t> shown;
  for (;;) {
    const int read = input.next(packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return fault("it cannot be read further", read);
    if ((packet->flags & AV_PKT_FLAG_CORRUPT) != 0 || packet->size <= 0) return "it is cut short";
    if (frames == 0 && (packet->flags & AV_PKT_FLAG_KEY) == 0)
      return "it does not begin with a key frame";
    int64_t frame = 0;
    if (packet->pts == AV_NOPTS_VALUE || !input.in_frames(packet->pts, frame))
      return "a frame's time is none of the film's frames'";
    shown.push_back(frame);
    ++frames;
  }
  std::sort(shown.begin(), shown.end());
  for (size_t k = 0; k < shown.size(); ++k)
    if (shown[k] != int64_t(k)) return "its frames' times are not one frame after another";
  return "";
}

// ---- The join --------------------------------------------------------------------

class Join {
 public:
  Join(int fd, Video video, const std::string& name) : video_(video), name_(name), fd_(fd), io_{fd} {}
  ~Join() {
    avformat_free_context(format_);
    close_io(file_);
  }
  Join(const Join&) = delete;
  Join& operator=(const Join&) = delete;

  // The muxer and its stream, as those of the first part.
  Result<> start(const Input& first);
  // The packets of `part`, open as `input`.
  Result<> copy(Input& input, const JoinedPart& part);
  Result<> finish();

 private:
  Problem write_problem(int status) const { return Problem{fault("cannot write " + name_, status)}; }

  Video video_;
  std::string name_;
  int fd_;     // the film, for faststart's reading too
  FileIo io_;  // where the muxer writes
  AVIOContext* file_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVRational frame_time_{};
  Packet packet_{av_packet_alloc()};
};

Result<> Join::start(const Input& first) {
  // The name is only told, never opened.
  const int status =
      avformat_alloc_output_context2(&format_, nullptr, container_of(video_), name_.c_str());
  if (Result<> made = checked(format_ == nullptr && status >= 0 ? AVERROR(ENOMEM) : status,
                              "cannot start the film");
      !made)
    return made;
  stream_ = avformat_new_stream(format_, nullptr);
  file_ = open_io(io_, true);
  if (stream_ == nullptr || file_ == nullptr || !packet_)
    return Problem{"not enough memory for the film"};
  if (Result<> copied = checked(avcodec_parameters_copy(stream_->codecpar, first.stream().codecpar),
                                "cannot start the film's stream");
      !copied)
    return copied;
  stream_->codecpar->codec_tag = 0;
  // In the film writer's units: the muxer chooses its own from them.
  frame_time_ = first.frame_time();
  stream_->time_base = frame_time_;
  stream_->avg_frame_rate = first.stream().avg_frame_rate;
  write_through(*format_, file_, fd_);
  av_dict_set(&format_->metadata, "comment", metadata(first.format(), "comment").c_str(), 0);
  AVDictionary* muxing = nullptr;
  // As the film writer's: the index before the frames.
  if (video_ == Video::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);
  const int written = avformat_write_header(format_, &muxing);
  av_dict_free(&muxing);
  if (written < 0) return write_problem(written);
  return {};
}

Result<> Join::copy(Input& input, const JoinedPart& part) {
  const auto changed = [&] {
    return Problem{part.name + " changed while it was joined; nothing is written"};
  };
  int frames = 0;
  for (;; ++frames) {
    const int read = input.next(packet_.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return Problem{fault("cannot read " + part.name, read)};
    int64_t pts = 0, dts = 0, duration = 0;
    if (!input.in_frames(packet_->pts, pts)) return changed();
    // The decoding time and the length are whole frames as the muxer wrote
    // them; rounding keeps them so in a container of coarser units.
    input.in_frames(packet_->dts == AV_NOPTS_VALUE ? packet_->pts : packet_->dts, dts);
    input.in_frames(packet_->duration, duration);
    packet_->pts = part.first + pts;
    packet_->dts = part.first + dts;
    packet_->duration = duration;
    packet_->stream_index = stream_->index;
    packet_->pos = -1;
    av_packet_rescale_ts(packet_.get(), frame_time_, stream_->time_base);
    const int written = av_interleaved_write_frame(format_, packet_.get());
    if (written < 0) return write_problem(written);
  }
  if (frames != part.frames) return changed();
  return {};
}

Result<> Join::finish() {
  if (const int status = finish_writing(*format_, file_); status < 0) return write_problem(status);
  return {};
}

}  // namespace

Result<VideoPart> read_video_part(int fd, Video video) {
  av_log_set_level(AV_LOG_QUIET);
  Input input(fd);
  if (Result<> opened = input.open(video); !opened) return opened.problem();
  VideoPart part;
  part.record = metadata(input.format(), part_metadata_key);
  part.comment = metadata(input.format(), "comment");
  part.coding = coding_of(input.stream());
  part.damage = read_frames(input, part.frames);
  return part;
}

Result<> join_video(const std::vector<JoinedPart>& parts, int fd, Video video,
                    const std::string& name) {
  av_log_set_level(AV_LOG_QUIET);
  Join join(fd, video, name);
  for (size_t k = 0; k < parts.size(); ++k) {
    Input input(parts[k].fd);
    if (Result<> opened = input.open(video); !opened)
      return Problem{parts[k].name + " " + opened.problem().text};
    if (k == 0)
      if (Result<> started = join.start(input); !started) return started;
    if (Result<> copied = join.copy(input, parts[k]); !copied) return copied;
  }
  return join.finish();
}
