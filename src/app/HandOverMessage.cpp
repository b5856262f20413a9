/*
 * Packs file paths into one binary message and unpacks it from pieces of any size. feed() gathers
 * bytes in pending_, moves each whole path to files_, and ignores further input once the state is
 * done or failed.
 */
#include "HandOverMessage.h"

#include <QtEndian>

namespace orvane {

namespace {

const QByteArray kTag = QByteArrayLiteral("orvane-files 2\n");

void appendLength(QByteArray& out, quint32 n) {
    char b[4];
    qToBigEndian(n, b);
    out.append(b, 4);
}

} // namespace

QByteArray handOverMessage(const HandedFiles& files) {
    // For the single path "/a" the message is 25 bytes: the 15-byte tag, 4 for the count, 4 for
    // the length and 2 for the path.
    QByteArray out = kTag;
    appendLength(out, static_cast<quint32>(files.size()));
    for (const QByteArray& f : files) {
        appendLength(out, static_cast<quint32>(f.size()));
        out += f;
    }
    return out;
}

HandOverReader::State HandOverReader::feed(QByteArrayView bytes) {
    if (state_ != State::reading) return state_;
    total_ += bytes.size();
    if (total_ > kMaxMessage) return state_ = State::failed;
    pending_ += bytes;
    qsizetype at = 0;
    const auto take = [&](qsizetype n) -> const char* {
        if (pending_.size() - at < n) return nullptr;
        const char* p = pending_.constData() + at;
        at += n;
        return p;
    };
    if (!counted_) {
        if (pending_.size() < kTag.size() + 4) {
            // Compares what has come so far, so a wrong tag fails early instead of waiting for
            // more bytes.
            if (!kTag.startsWith(pending_.left(kTag.size()))) state_ = State::failed;
            return state_;
        }
        if (!pending_.startsWith(kTag)) return state_ = State::failed;
        at = kTag.size();
        count_ = qFromBigEndian<quint32>(take(4));
        counted_ = true;
    }
    while (static_cast<quint32>(files_.size()) < count_) {
        const qsizetype mark = at;
        const char* length = take(4);
        if (!length) break;
        const quint32 n = qFromBigEndian<quint32>(length);
        // A length the message could never hold: no use waiting for its bytes.
        if (n > kMaxMessage) return state_ = State::failed;
        const char* path = take(static_cast<qsizetype>(n));
        if (!path) {
            // Steps back over the length, so the next call reads it again together with its path.
            at = mark;
            break;
        }
        files_.append(QByteArray(path, static_cast<qsizetype>(n)));
    }
    pending_.remove(0, at);
    // Bytes beyond the last path fail the message; a count of 0 with nothing after it is done at
    // once.
    if (static_cast<quint32>(files_.size()) == count_) state_ = pending_.isEmpty() ? State::done : State::failed;
    return state_;
}

} // namespace orvane
