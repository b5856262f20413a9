#pragma once
// Small shared pieces of the sound decoder, the movie writer and the movie probe: owners
// of FFmpeg objects, FFmpeg error texts, opening a movie only as a regular local file,
// and private per-user folders for generated files.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <memory>

namespace orvane::media {

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

// FFmpeg's text for an error code, e.g. "Permission denied".
QString errorText(int code);

// The path as FFmpeg URL: always the file protocol, so no part of a file name is read
// as another protocol.
QByteArray fileURL(const QString& path);

// Opens the movie at `path` for reading: only a regular local file, only the file
// protocol, only the QuickTime demuxer; stream information is read. On failure returns
// null and sets `error` to a sentence naming the file.
InputPtr openMovie(const QString& path, QString& error);

// Makes `dir` if needed (owner-only access) and checks that it is a real folder of ours
// that nobody else can enter.
bool makePrivateDir(const QString& dir);

} // namespace orvane::media
