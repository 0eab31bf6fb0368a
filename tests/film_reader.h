// SPDX-License-Identifier: GPL-3.0-or-later
// Films read back through FFmpeg's libraries, independently of the writer:
// libavformat opens the file and counts the stream's packets, libavcodec
// decodes every frame, and libswscale turns the frames asked for into 8-bit
// RGB by the colour matrix and range the stream says it uses.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct FilmFile {
  bool read = false;
  std::string muxer;  // the format's short names, "mov,mp4,..." or "matroska,webm"
  std::string codec;  // "h264", "vp9"
  int profile = 0;
  int width = 0, height = 0;
  AVRational rate{0, 1};  // frames a second
  AVPixelFormat pixels = AV_PIX_FMT_NONE;
  AVColorSpace color_space = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  int packets = 0, frames = 0;
  int64_t counted = 0;   // frames as the container counts them; 0 where it does not
  int64_t length_us = 0; // the film's length as the container tells it (ffprobe's duration)
  std::string comment;
  std::vector<std::vector<uint8_t>>
      rgb;  // the frames asked for, in order, the last one last: 3 bytes a pixel
};

// Every frame of `path` decoded; those numbered in `wanted` (from 0, or -1
// for the last) kept as RGB.
inline FilmFile read_film(const std::string& path, std::set<int> wanted) {
  FilmFile film;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return film;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> last;  // the latest frame, while the last one is not known
  auto done = [&](bool read) {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    film.read = read;
    return film;
  };
  if (avformat_find_stream_info(format, nullptr) < 0) return done(false);
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || codec == nullptr) return done(false);
  const AVStream* stream = format->streams[index];
  film.muxer = format->iformat->name;
  film.codec = codec->name;
  film.profile = stream->codecpar->profile;
  film.width = stream->codecpar->width;
  film.height = stream->codecpar->height;
  film.rate = stream->avg_frame_rate;
  film.pixels = AVPixelFormat(stream->codecpar->format);
  film.color_space = stream->codecpar->color_space;
  film.range = stream->codecpar->color_range;
  film.counted = stream->nb_frames;
  film.length_us = format->duration;
  if (const AVDictionaryEntry* comment = av_dict_get(format->metadata, "comment", nullptr, 0))
    film.comment = comment->value;
  decoder = avcodec_alloc_context3(codec);
  if (decoder == nullptr || avcodec_parameters_to_context(decoder, stream->codecpar) < 0 ||
      avcodec_open2(decoder, codec, nullptr) < 0)
    return done(false);

  const bool want_last = wanted.count(-1) != 0;
  auto receive = [&]() {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      const int number = film.frames++;
      const bool kept = wanted.count(number) != 0;
      if (!kept && !want_last) continue;
      scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                    AVPixelFormat(frame->format), frame->width, frame->height,
                                    AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
      const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
      sws_setColorspaceDetails(scaler, sws_getCoefficients(matrix),
                               frame->color_range == AVCOL_RANGE_JPEG,
                               sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
      std::vector<uint8_t> rgb(size_t(frame->width) * size_t(frame->height) * 3);
      uint8_t* planes[1] = {rgb.data()};
      const int pitches[1] = {frame->width * 3};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
      if (kept) film.rgb.push_back(rgb);
      if (want_last) last = std::move(rgb);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      ++film.packets;
      if (avcodec_send_packet(decoder, packet) < 0) {
        av_packet_unref(packet);
        return done(false);
      }
      receive();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(decoder, nullptr);
  receive();
  if (want_last) film.rgb.push_back(std::move(last));
  return done(true);
}
