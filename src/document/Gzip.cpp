/*
 * Unpacks gzip data into one growing buffer and stops once the output passes the caller's bound.
 * Inflater ties zlib's stream state to a scope, so each early return in gunzipBounded() releases
 * it. The loop grows the buffer when it is full, inflates into the free part, then decides from
 * zlib's result whether to go on, start the next member or fail.
 */
#include "document/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace orvane {

namespace {

bool gzipMagic(const unsigned char* p, std::size_t n) { return n >= 2 && p[0] == 0x1f && p[1] == 0x8b; }

struct Inflater {
    z_stream z{};
    bool started = false;
    // 16 + the largest window: gzip framing only.
    Inflater() { started = inflateInit2(&z, 16 + MAX_WBITS) == Z_OK; }
    // inflateEnd() may run only on a stream that inflateInit2() set up.
    ~Inflater() {
        if (started) inflateEnd(&z);
    }
    // zlib's internal state is tied to this one z_stream, and a copy would release it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

} // namespace

bool looksGzipped(const QByteArray& bytes) {
    return gzipMagic(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

Gunzipped gunzipBounded(const QByteArray& bytes, std::size_t maxBytes) {
    Gunzipped out;
    const auto fail = [&](Gunzipped::Status status, QString detail = {}) {
        out.status = status;
        // Partly unpacked bytes are dropped, so a failed result carries no data.
        out.data = QByteArray();
        out.detail = std::move(detail);
        return out;
    };
    // avail_in is a uInt, and a longer input would be cut short by the cast below.
    if (static_cast<std::size_t>(bytes.size()) > std::numeric_limits<uInt>::max())
        return fail(Gunzipped::Status::tooLarge);
    Inflater inflater;
    z_stream& z = inflater.z;
    if (!inflater.started) return fail(Gunzipped::Status::damaged, QStringLiteral("the unpacker could not start"));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());

    // The buffer grows by half again, at most to one byte past the bound: that byte
    // tells that the data goes on.
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    std::size_t used = 0;
    for (;;) {
        if (used == static_cast<std::size_t>(out.data.size())) {
            // From empty the sizes run 65536, 131072, 196608, 294912, each capped at maxBytes + 1.
            // With a bound of 100 the buffer is 101 bytes: 100 bytes pass, and a 101st means too
            // large.
            const std::size_t grown = std::min(std::max(used + kChunk, used + used / 2), maxBytes + 1);
            if (grown <= used) return fail(Gunzipped::Status::tooLarge);
            out.data.resize(static_cast<qsizetype>(grown));
        }
        const std::size_t room = static_cast<std::size_t>(out.data.size()) - used;
        z.next_out = reinterpret_cast<Bytef*>(out.data.data()) + used;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
        const uInt before = z.avail_out;
        const int result = inflate(&z, Z_NO_FLUSH);
        // Counted before the result is looked at, since the call that ends a stream can also
        // deliver bytes.
        used += before - z.avail_out;
        if (used > maxBytes) return fail(Gunzipped::Status::tooLarge);
        if (result == Z_STREAM_END) {
            // Members follow one another; other bytes after the data are left alone, as
            // gzip itself does.
            if (!gzipMagic(z.next_in, z.avail_in)) break;
            // The reset keeps the input position and the output so far, so the next member's bytes
            // are appended.
            if (inflateReset(&z) != Z_OK)
                return fail(Gunzipped::Status::damaged, QStringLiteral("the unpacker could not go on"));
            continue;
        }
        if (result == Z_OK) continue;
        if (result == Z_BUF_ERROR) {
            if (z.avail_out == 0) continue; // room was short: grow and go on
            // Room was left but no progress was possible, so the input ran out before the end of
            // the stream. Empty input ends here too.
            return fail(Gunzipped::Status::damaged, QStringLiteral("the compressed data ends early"));
        }
        return fail(Gunzipped::Status::damaged,
                    z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("the compressed data is damaged"));
    }
    // Cuts off the unused tail of the last growth.
    out.data.resize(static_cast<qsizetype>(used));
    return out;
}

} // namespace orvane
