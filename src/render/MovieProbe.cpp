/*
 * Reads back what a movie file holds: its tracks with their edits and formats, and its sound as
 * samples. Probing combines two sources, the libav stream list and the file's own movie header
 * box, which is parsed here by hand for the edit lists and sample entry codes; where that box
 * gives nothing usable, the libav values stand in. The two sound readers share one shape: open,
 * pick the first audio stream, decode packet by packet through a converter set up from the first
 * frame, then drain the decoder. One yields mono at a requested rate and time range, the other the
 * stored channels and rate as doubles.
 */
#include "MovieProbe.h"

#include "sound/MediaFiles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace orvane {

int MovieInfo::count(TrackKind kind) const {
    return static_cast<int>(std::count_if(tracks.begin(), tracks.end(), [kind](const ProbeTrack& t) { return t.kind == kind; }));
}

// The pointer refers into `tracks`, so it lasts no longer than this object and is invalidated when
// the vector changes. Null means there is no track of that kind.
const ProbeTrack* MovieInfo::first(TrackKind kind) const {
    for (const ProbeTrack& t : tracks)
        if (t.kind == kind) return &t;
    return nullptr;
}

namespace {

using namespace media;

// The movie header box is read whole; real ones are far smaller than this.
constexpr qint64 kMaxMoovBytes = 64LL << 20;
constexpr int kMaxBoxDepth = 8;

constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// Turns a code back into text, high byte first, the reverse of fourcc(). Bytes outside printable
// ASCII become '?', so the result is four displayable characters whatever the file holds.
std::string fourccText(std::uint32_t v) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
        s[static_cast<std::size_t>(i)] = (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return s;
}

// A bounds-checked big-endian reader over one box body.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    // Compares with what is left rather than adding to at_, which could overflow for a huge k. It
    // relies on at_ staying within n_, which u() and skip() keep.
    bool has(std::size_t k) const { return k <= n_ - at_; }
    std::uint64_t u(int bytes) {
        if (!has(static_cast<std::size_t>(bytes))) {
            // A failed read latches bad_ and jumps to the end, so later reads also fail and give
            // 0. Callers can therefore read a run of fields and test bad() once afterwards.
            bad_ = true;
            at_ = n_;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | p_[at_++];
        return v;
    }
    void skip(std::size_t k) {
        if (!has(k)) {
            bad_ = true;
            at_ = n_;
        } else {
            at_ += k;
        }
    }
    bool bad() const { return bad_; }
    std::size_t left() const { return n_ - at_; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
    bool bad_ = false;
};

// A view of one box: `body` points past the header into the caller's buffer, which must outlive
// it, and `size` counts the body alone.
struct Box {
    std::uint32_t type = 0;
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;
};

// The child boxes of a container body; stops at the first malformed header.
std::vector<Box> children(const std::uint8_t* p, std::size_t n) {
    std::vector<Box> out;
    std::size_t at = 0;
    // Fewer than 8 bytes cannot hold a header, so such a tail is ignored. The subtraction cannot
    // wrap, because `at` advances by sizes already checked against the remainder.
    while (n - at >= 8) {
        std::uint64_t size = (std::uint64_t(p[at]) << 24) | (std::uint64_t(p[at + 1]) << 16) |
                             (std::uint64_t(p[at + 2]) << 8) | std::uint64_t(p[at + 3]);
        const std::uint32_t type = static_cast<std::uint32_t>((std::uint64_t(p[at + 4]) << 24) | (std::uint64_t(p[at + 5]) << 16) |
                                                              (std::uint64_t(p[at + 6]) << 8) | std::uint64_t(p[at + 7]));
        std::size_t header = 8;
        // A size of 1 means that the real size follows as 64 bits, making the header 16 bytes; a
        // size of 0 means that the box runs to the end of its container.
        if (size == 1) {
            if (n - at < 16) break;
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | p[at + 8 + static_cast<std::size_t>(i)];
            header = 16;
        } else if (size == 0) {
            size = n - at;
        }
        // The size includes the header, so one smaller than it is malformed; accepting it would
        // wrap the body size, and a size of 0 would stall the loop. A plain box of size 24 gives a
        // body of 16 bytes.
        if (size < header || size > n - at) break;
        out.push_back({type, p + at + header, static_cast<std::size_t>(size) - header});
        at += static_cast<std::size_t>(size);
    }
    return out;
}

// Returns the first match, as a pointer into `boxes`; the vector has to stay alive and unchanged
// while it is used.
const Box* child(const std::vector<Box>& boxes, std::uint32_t type) {
    for (const Box& b : boxes)
        if (b.type == type) return &b;
    return nullptr;
}

// One edit list entry as stored. Its two fields run on different clocks, so they need different
// divisors to become seconds.
struct RawEdit {
    std::uint64_t duration = 0; // movie timescale
    std::int64_t mediaTime = 0; // media timescale; -1 for a gap
};

struct RawTrack {
    std::uint32_t id = 0;
    std::uint64_t duration = 0; // movie timescale
    std::uint32_t mediaScale = 0;
    std::uint32_t handler = 0;
    std::uint32_t sampleEntry = 0;
    // Tells an edit list that is present but empty from a missing one: the former gives a track no
    // segments, the latter one segment over its full length.
    bool hasEdits = false;
    std::vector<RawEdit> edits;
};

struct RawMovie {
    std::uint32_t timescale = 0;
    std::uint64_t duration = 0;
    std::vector<RawTrack> tracks;
};

// Reads the movie header box of a QuickTime file into memory; empty when there is none
// or it is larger than the bound.
QByteArray readMoov(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const qint64 total = f.size();
    qint64 at = 0;
    // Walks the top-level boxes by seeking from header to header, so large media data is passed
    // over without being read.
    while (total - at >= 8) {
        if (!f.seek(at)) return {};
        // Asks for 16 bytes to cover the 64-bit size form in one read. Near the end of the file 8
        // are enough, unless the size field turns out to be 1.
        const QByteArray head = f.read(16);
        if (head.size() < 8) return {};
        const auto* h = reinterpret_cast<const std::uint8_t*>(head.constData());
        std::uint64_t size = (std::uint64_t(h[0]) << 24) | (std::uint64_t(h[1]) << 16) | (std::uint64_t(h[2]) << 8) | h[3];
        const std::uint32_t type = static_cast<std::uint32_t>((std::uint64_t(h[4]) << 24) | (std::uint64_t(h[5]) << 16) |
                                                              (std::uint64_t(h[6]) << 8) | h[7]);
        qint64 header = 8;
        if (size == 1) {
            if (head.size() < 16) return {};
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | h[i];
            header = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(total - at);
        }
        if (size < static_cast<std::uint64_t>(header) || size > static_cast<std::uint64_t>(total - at)) return {};
        if (type == fourcc("moov")) {
            const qint64 body = static_cast<qint64>(size) - header;
            if (body > kMaxMoovBytes || !f.seek(at + header)) return {};
            QByteArray bytes = f.read(body);
            // A short read gives an empty result rather than a truncated box for the parser.
            return bytes.size() == body ? bytes : QByteArray();
        }
        at += static_cast<qint64>(size);
    }
    return {};
}

// Collects the header's raw numbers without converting units. Everything kept is copied out of
// `moov`, so the bytes can go once this returns. Empty input gives timescale 0 and no tracks.
RawMovie parseMoov(const QByteArray& moov) {
    RawMovie movie;
    const auto top = children(reinterpret_cast<const std::uint8_t*>(moov.constData()), static_cast<std::size_t>(moov.size()));
    if (const Box* mvhd = child(top, fourcc("mvhd"))) {
        Reader r(mvhd->body, mvhd->size);
        const int version = static_cast<int>(r.u(1));
        r.skip(3);
        // Version 1 widens the two leading times and the duration to 64 bits, so 16 bytes are
        // skipped instead of 8. The timescale stays at 32 bits in both versions.
        if (version == 1) {
            r.skip(16);
            movie.timescale = static_cast<std::uint32_t>(r.u(4));
            movie.duration = r.u(8);
        } else {
            r.skip(8);
            movie.timescale = static_cast<std::uint32_t>(r.u(4));
            movie.duration = r.u(4);
        }
        // Timescale 0 marks the header as unusable, which makes probeMovie() fall back to libav's
        // durations and avoids a division by zero.
        if (r.bad()) movie.timescale = 0;
    }
    for (const Box& trak : top) {
        if (trak.type != fourcc("trak")) continue;
        RawTrack t;
        const auto parts = children(trak.body, trak.size);
        if (const Box* tkhd = child(parts, fourcc("tkhd"))) {
            Reader r(tkhd->body, tkhd->size);
            const int version = static_cast<int>(r.u(1));
            r.skip(3);
            r.skip(version == 1 ? 16 : 8);
            t.id = static_cast<std::uint32_t>(r.u(4));
            r.skip(4);
            t.duration = r.u(version == 1 ? 8 : 4);
        }
        if (const Box* edts = child(parts, fourcc("edts"))) {
            const auto e = children(edts->body, edts->size);
            if (const Box* elst = child(e, fourcc("elst"))) {
                Reader r(elst->body, elst->size);
                const int version = static_cast<int>(r.u(1));
                r.skip(3);
                const std::uint64_t count = r.u(4);
                // An entry is duration, media time and rate: 8 + 8 + 4 bytes in version 1,
                // otherwise 4 + 4 + 4. With 30 bytes left in version 0, at most 2 entries are
                // read, whatever the count says.
                const std::size_t entry = version == 1 ? 20 : 12;
                // The count is believed only as far as the box holds entries.
                const std::uint64_t fits = r.left() / entry;
                t.hasEdits = !r.bad();
                for (std::uint64_t i = 0; i < std::min(count, fits); ++i) {
                    RawEdit edit;
                    edit.duration = r.u(version == 1 ? 8 : 4);
                    // The 32-bit form goes through a signed 32-bit type before widening, so that
                    // 0xFFFFFFFF becomes -1, the mark of a gap, and not 4294967295.
                    if (version == 1)
                        edit.mediaTime = static_cast<std::int64_t>(r.u(8));
                    else
                        edit.mediaTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.u(4)));
                    r.skip(4); // rate
                    t.edits.push_back(edit);
                }
            }
        }
        if (const Box* mdia = child(parts, fourcc("mdia"))) {
            const auto m = children(mdia->body, mdia->size);
            if (const Box* mdhd = child(m, fourcc("mdhd"))) {
                Reader r(mdhd->body, mdhd->size);
                const int version = static_cast<int>(r.u(1));
                r.skip(3);
                r.skip(version == 1 ? 16 : 8);
                t.mediaScale = static_cast<std::uint32_t>(r.u(4));
            }
            if (const Box* hdlr = child(m, fourcc("hdlr"))) {
                Reader r(hdlr->body, hdlr->size);
                r.skip(8);
                t.handler = static_cast<std::uint32_t>(r.u(4));
            }
            if (const Box* minf = child(m, fourcc("minf"))) {
                const auto mi = children(minf->body, minf->size);
                if (const Box* stbl = child(mi, fourcc("stbl"))) {
                    const auto st = children(stbl->body, stbl->size);
                    if (const Box* stsd = child(st, fourcc("stsd"))) {
                        Reader r(stsd->body, stsd->size);
                        // Steps over version, flags and entry count, then over the first entry's
                        // size, to reach that entry's type code. Further entries are not looked
                        // at.
                        r.skip(8);
                        r.skip(4);
                        t.sampleEntry = static_cast<std::uint32_t>(r.u(4));
                    }
                }
            }
        }
        movie.tracks.push_back(std::move(t));
    }
    return movie;
}

std::string nameOr(const char* s) { return s ? std::string(s) : std::string(); }

} // namespace

MovieInfo probeMovie(const QString& path) {
    MovieInfo info;
    InputPtr input = openMovie(path, info.error);
    if (!input) return info;
    const RawMovie raw = parseMoov(readMoov(path));
    const double movieScale = raw.timescale > 0 ? static_cast<double>(raw.timescale) : 0.0;
    // The file's own duration wins when its timescale is usable; otherwise libav's is taken, which
    // counts in units of AV_TIME_BASE.
    info.duration = movieScale > 0 ? static_cast<double>(raw.duration) / movieScale
                                   : (input->duration > 0 ? static_cast<double>(input->duration) / AV_TIME_BASE : 0.0);

    // The map holds pointers into raw.tracks, which is const and outlives it. If an id repeats,
    // emplace keeps the first track.
    std::map<std::uint32_t, const RawTrack*> byID;
    for (const RawTrack& t : raw.tracks) byID.emplace(t.id, &t);

    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        const AVCodecParameters* par = st->codecpar;
        ProbeTrack t;
        t.streamIndex = static_cast<int>(i);
        t.kind = par->codec_type == AVMEDIA_TYPE_VIDEO ? TrackKind::video
                 : par->codec_type == AVMEDIA_TYPE_AUDIO ? TrackKind::audio
                                                          : TrackKind::other;
        t.codec = nameOr(avcodec_get_name(par->codec_id));
        const auto found = byID.find(static_cast<std::uint32_t>(st->id));
        // Matches by track id, then by position when no id fits, so a stream can still find its
        // raw track if the ids differ.
        const RawTrack* rt = found != byID.end() ? found->second : (i < raw.tracks.size() ? &raw.tracks[i] : nullptr);
        // libav keeps the tag with its first character in the low byte, the opposite of fourcc(),
        // so the bytes are swapped before printing: 0x31637661 becomes 0x61766331, "avc1".
        if (rt && rt->sampleEntry != 0) t.codecTag = fourccText(rt->sampleEntry);
        else if (par->codec_tag != 0) t.codecTag = fourccText(((par->codec_tag & 0xffu) << 24) | ((par->codec_tag & 0xff00u) << 8) |
                                               ((par->codec_tag >> 8) & 0xff00u) | (par->codec_tag >> 24));
        if (rt && movieScale > 0) {
            t.duration = static_cast<double>(rt->duration) / movieScale;
            double at = 0;
            if (rt->hasEdits) {
                // Segments are laid end to end on the movie's time line, gaps included. At a
                // timescale of 600, a gap of 300 followed by an edit of 1200 gives segments
                // starting at 0 and 0.5, lasting 0.5 and 2 seconds.
                for (const RawEdit& e : rt->edits) {
                    EditSegment s;
                    s.empty = e.mediaTime == -1;
                    s.start = at;
                    s.duration = static_cast<double>(e.duration) / movieScale;
                    s.mediaTime = s.empty || rt->mediaScale == 0 ? 0.0 : static_cast<double>(e.mediaTime) / rt->mediaScale;
                    at += s.duration;
                    t.segments.push_back(s);
                }
            } else {
                t.segments.push_back({false, 0, t.duration, 0});
            }
        } else if (st->duration > 0) {
            t.duration = static_cast<double>(st->duration) * av_q2d(st->time_base);
            t.segments.push_back({false, 0, t.duration, 0});
        }
        if (t.kind == TrackKind::video) {
            t.width = par->width;
            t.height = par->height;
            // The average rate is preferred, with libav's estimated base rate used when no average
            // is known. A zero denominator gives 0 instead of a division by zero.
            const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
            t.frameRate = rate.den > 0 ? av_q2d(rate) : 0.0;
            t.frameCount = st->nb_frames;
            t.pixelFormat = nameOr(av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)));
            t.colorPrimaries = nameOr(av_color_primaries_name(par->color_primaries));
            t.colorTransfer = nameOr(av_color_transfer_name(par->color_trc));
            t.colorMatrix = nameOr(av_color_space_name(par->color_space));
            t.profile = nameOr(avcodec_profile_name(par->codec_id, par->profile));
        } else if (t.kind == TrackKind::audio) {
            t.sampleRate = par->sample_rate;
            t.channels = par->ch_layout.nb_channels;
        }
        info.tracks.push_back(std::move(t));
    }
    return info;
}

// Decodes from the start of the file without seeking and drops samples before `start`, so a late
// range costs the decoding of what precedes it. A zero or negative duration keeps no samples.
// Failures before decoding begins set `error`; a later one ends the reading with the samples
// gathered so far.
SoundSamples readSound(const QString& path, double start, double duration, int rate) {
    SoundSamples out;
    if (!(rate > 0) || !std::isfinite(start) || !std::isfinite(duration)) {
        out.error = QStringLiteral("Cannot read the sound: the range or rate is not usable.");
        return out;
    }
    InputPtr input = openMovie(path, out.error);
    if (!input) return out;
    int index = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        out.error = QStringLiteral("The movie has no sound.");
        return out;
    }
    // Lets the demuxer drop the other streams' packets, so that pictures are not read for nothing.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr dec(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!dec || avcodec_parameters_to_context(dec.get(), stream->codecpar) < 0 || avcodec_open2(dec.get(), codec, nullptr) < 0) {
        out.error = QStringLiteral("The movie's sound cannot be decoded.");
        return out;
    }

    const double end = start + std::max(duration, 0.0);
    // Bounds the work to 600 seconds of converted samples, counted from the first one and
    // including those dropped before `start`. At a rate of 44100 that is 26460000.
    const std::int64_t cap = static_cast<std::int64_t>(600) * rate;
    SwrPtr swr;
    bool placed = false;
    double cursor = 0; // movie time of the next converted sample
    std::int64_t converted = 0;
    FramePtr frame(av_frame_alloc()), mixed(av_frame_alloc());
    AVChannelLayout layout{};
    PacketPtr packet(av_packet_alloc());
    bool done = false;

    int channels = 0;
    // Converts one decoded frame and appends its samples that fall in the range. A null frame
    // flushes the converter, which requires an earlier real frame to have set it up. Setting
    // `done` stops the loops outside as well.
    const auto take = [&](const AVFrame* in) {
        if (!swr) {
            // Same channels at the asked rate; the mix to mono is their mean.
            channels = in->ch_layout.nb_channels;
            SwrContext* s = nullptr;
            const int r = swr_alloc_set_opts2(&s, const_cast<AVChannelLayout*>(&in->ch_layout), AV_SAMPLE_FMT_FLTP, rate,
                                              const_cast<AVChannelLayout*>(&in->ch_layout), static_cast<AVSampleFormat>(in->format),
                                              in->sample_rate, 0, nullptr);
            swr.reset(s);
            if (r < 0 || channels <= 0 || swr_init(s) < 0) {
                done = true;
                return;
            }
            av_channel_layout_copy(&layout, &in->ch_layout);
        }
        // The first frame's timestamp anchors the time line; without a timestamp it starts at 0.
        // Later timestamps are not consulted.
        if (!placed && in) {
            const std::int64_t ts = in->best_effort_timestamp != AV_NOPTS_VALUE ? in->best_effort_timestamp : in->pts;
            cursor = ts != AV_NOPTS_VALUE ? static_cast<double>(ts) * av_q2d(stream->time_base) : 0.0;
            placed = true;
        }
        // Unreferencing also resets the frame's fields, so format, rate and layout must be set
        // again before each conversion.
        av_frame_unref(mixed.get());
        mixed->format = AV_SAMPLE_FMT_FLTP;
        mixed->sample_rate = rate;
        av_channel_layout_copy(&mixed->ch_layout, &layout);
        if (swr_convert_frame(swr.get(), mixed.get(), in) < 0) {
            done = true;
            return;
        }
        for (int k = 0; k < mixed->nb_samples && !done; ++k, ++converted) {
            // The time comes from the running count rather than from summed steps, so it does not
            // drift. With `cursor` at 0.5 and a rate of 44100, sample 22050 lies at 1.0 seconds.
            const double t = cursor + static_cast<double>(converted) / rate;
            if (t >= end || converted >= cap) {
                done = true;
                break;
            }
            if (t < start) continue;
            float sum = 0;
            // The converter's output is planar, so channel c has its own array, indexed by the
            // sample number k.
            for (int c = 0; c < channels; ++c) sum += reinterpret_cast<const float*>(mixed->extended_data[c])[k];
            if (out.samples.empty()) out.firstTime = t;
            out.samples.push_back(sum / static_cast<float>(channels));
        }
    };

    while (!done) {
        const int r = av_read_frame(input.get(), packet.get());
        if (r < 0) break;
        if (packet->stream_index == index) {
            avcodec_send_packet(dec.get(), packet.get());
            while (!done && avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
                take(frame.get());
                av_frame_unref(frame.get());
            }
        }
        av_packet_unref(packet.get());
    }
    if (!done) {
        // The file ended before the range did. A null packet makes the decoder release the frames
        // it still holds back.
        avcodec_send_packet(dec.get(), nullptr);
        while (!done && avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
            take(frame.get());
            av_frame_unref(frame.get());
        }
        // Resampling keeps a few samples inside the converter, and this gets them out. It has to
        // follow the decoder's last frame.
        if (swr && !done) take(nullptr);
    }
    av_channel_layout_uninit(&layout);
    return out;
}

// Returns the sound at its own rate and with its own channels, interleaved, without mixing or
// resampling. As no rate changes, the converter has no resampling tail to flush at the end.
StoredSound readStoredSound(const QString& path) {
    StoredSound out;
    InputPtr input = openMovie(path, out.error);
    if (!input) return out;
    int index = -1;
    for (unsigned i = 0; i < input->nb_streams && index < 0; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) index = static_cast<int>(i);
    if (index < 0) {
        out.error = QStringLiteral("The movie has no sound.");
        return out;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* par = input->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    CodecPtr dec(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!dec || avcodec_parameters_to_context(dec.get(), par) < 0 || avcodec_open2(dec.get(), codec, nullptr) < 0) {
        out.error = QStringLiteral("The movie's sound cannot be decoded.");
        return out;
    }
    out.sampleRate = par->sample_rate;
    out.channels = par->ch_layout.nb_channels;
    // Counts single values, not sample frames: 600 seconds of stereo at 48000 come to 57600000. An
    // unknown rate or channel count gives 0, and reading then stops after the first frame.
    const std::int64_t cap = std::int64_t{600} * std::max(out.sampleRate, 0) * std::max(out.channels, 0);
    // Integers and floats to doubles at the same rate and layout: the converter only
    // scales, and exactly.
    SwrPtr swr;
    FramePtr frame(av_frame_alloc()), wide(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    // Appends one frame's values and returns whether to go on: false when conversion fails or the
    // bound is reached.
    const auto take = [&](const AVFrame* in) -> bool {
        if (!swr) {
            SwrContext* s = nullptr;
            const int r = swr_alloc_set_opts2(&s, const_cast<AVChannelLayout*>(&in->ch_layout), AV_SAMPLE_FMT_DBL, in->sample_rate,
                                              const_cast<AVChannelLayout*>(&in->ch_layout),
                                              static_cast<AVSampleFormat>(in->format), in->sample_rate, 0, nullptr);
            swr.reset(s);
            if (r < 0 || swr_init(s) < 0) return false;
        }
        av_frame_unref(wide.get());
        wide->format = AV_SAMPLE_FMT_DBL;
        wide->sample_rate = in->sample_rate;
        av_channel_layout_copy(&wide->ch_layout, &in->ch_layout);
        if (swr_convert_frame(swr.get(), wide.get(), in) < 0) return false;
        // The double format asked for is packed, so data[0] holds the channels' values in turn.
        const auto* v = reinterpret_cast<const double*>(wide->data[0]);
        // The last frame is cut to the room left under the bound.
        const std::int64_t n = std::min<std::int64_t>(std::int64_t{wide->nb_samples} * wide->ch_layout.nb_channels,
                                                      cap - static_cast<std::int64_t>(out.samples.size()));
        out.samples.insert(out.samples.end(), v, v + std::max<std::int64_t>(n, 0));
        return static_cast<std::int64_t>(out.samples.size()) < cap;
    };
    bool going = true;
    while (going && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(dec.get(), packet.get()) >= 0) {
            while (going && avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
                going = take(frame.get());
                av_frame_unref(frame.get());
            }
        }
        av_packet_unref(packet.get());
    }
    // Drains the decoder only if the reading was not stopped, since a stop means that the bound
    // was reached or a conversion failed.
    if (going) {
        avcodec_send_packet(dec.get(), nullptr);
        while (going && avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
            going = take(frame.get());
            av_frame_unref(frame.get());
        }
    }
    return out;
}

// Root mean square of the opening, taken over the mono mix, so channels of opposite sign cancel
// out. Samples of 0.3 and -0.3 give 0.3. Unreadable or empty sound gives 0, the same as silence.
double openingLevel(const QString& path, double seconds) {
    const SoundSamples s = readSound(path, 0, seconds, 44100);
    if (!s.ok() || s.samples.empty()) return 0;
    double sum = 0;
    for (float v : s.samples) sum += static_cast<double>(v * v);
    return std::sqrt(sum / static_cast<double>(s.samples.size()));
}

} // namespace orvane
