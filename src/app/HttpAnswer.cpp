#include "HttpAnswer.h"

#include <QList>

namespace orvane {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A field name: the token characters of HTTP, at least one.
bool isFieldName(QByteArrayView name) {
    if (name.isEmpty()) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) ||
                        QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok) return false;
    }
    return true;
}

// A whole number of decimal digits that fits the bound; none otherwise.
std::optional<std::size_t> decimalOf(QByteArrayView text, std::size_t bound) {
    if (text.isEmpty()) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        if (value > bound) return bound + 1; // too large, whatever follows
    }
    return value;
}

} // namespace

std::optional<int> httpStatusOf(QByteArrayView line) {
    // "HTTP/1.1 200 OK": the version, one space, three digits, then the end or a space.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ') return std::nullopt;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11])) return std::nullopt;
    if (line.size() > 12 && line[12] != ' ') return std::nullopt;
    for (const char c : line)
        if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7f) return std::nullopt;
    const int status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return status >= 100 ? std::optional<int>(status) : std::nullopt;
}

HttpAnswer::State HttpAnswer::feed(QByteArrayView bytes) {
    if (state_ != State::reading) return state_;
    if (!headRead_) {
        pending_ += bytes;
        while (!headRead_) {
            if (!readHead()) return state_;
        }
        const QByteArray rest = std::exchange(pending_, {});
        if (!takeBody(rest)) return fail();
        return state_;
    }
    if (!takeBody(bytes)) return fail();
    return state_;
}

// Reads one head from pending_ when it is all there: false while more is needed or when
// the head is bad (the state says which). An interim (1xx) head is skipped.
bool HttpAnswer::readHead() {
    const qsizetype end = pending_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (pending_.size() > kMaxHead) fail();
        return false;
    }
    if (end > kMaxHead) {
        fail();
        return false;
    }
    // Every line of the head with its CR LF; the last element after the split is empty.
    QList<QByteArray> lines = pending_.left(end + 2).split('\n');
    lines.removeLast();
    pending_.remove(0, end + 4);
    for (const QByteArray& line : lines) {
        if (!line.endsWith('\r')) { // a bare line feed inside the head
            fail();
            return false;
        }
    }
    const auto lineAt = [&](qsizetype i) { return QByteArrayView(lines[i]).chopped(1); };
    const auto status = httpStatusOf(lineAt(0));
    if (!status) {
        fail();
        return false;
    }
    if (*status < 200) return true; // an interim answer: the real one follows
    status_ = *status;
    std::optional<std::size_t> length;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lineAt(i);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || !isFieldName(line.first(colon))) { // also a folded line
            fail();
            return false;
        }
        const QByteArray name = line.first(colon).toByteArray().toLower();
        const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
        if (name == "content-length") {
            const auto n = decimalOf(value, maxBody_);
            if (!n || (length && *length != *n)) {
                fail();
                return false;
            }
            length = n;
        } else if (name == "transfer-encoding") {
            // Only chunked is read; any other coding would need decoding.
            if (value.toLower() != "chunked" || chunked) {
                fail();
                return false;
            }
            chunked = true;
        } else if (name == "location") {
            location_ = value;
        }
    }
    headRead_ = true;
    if (status_ == 204 || status_ == 304) {
        framing_ = Body::none;
        state_ = State::done;
    } else if (chunked) {
        framing_ = Body::chunked;
    } else if (length) {
        if (*length > maxBody_) {
            fail();
            return false;
        }
        framing_ = Body::length;
        length_ = *length;
        if (length_ == 0) state_ = State::done;
    } else {
        framing_ = Body::toClose;
    }
    return true;
}

bool HttpAnswer::takeBody(QByteArrayView bytes) {
    switch (framing_) {
    case Body::none: return true;
    case Body::length: {
        const auto take = std::min(length_, static_cast<std::size_t>(bytes.size()));
        body_ += bytes.first(static_cast<qsizetype>(take));
        length_ -= take;
        if (length_ == 0) state_ = State::done;
        return true; // bytes after the body are not part of the answer
    }
    case Body::toClose:
        body_ += bytes;
        return static_cast<std::size_t>(body_.size()) <= maxBody_;
    case Body::chunked:
        pending_ += bytes;
        return readChunks();
    }
    return false;
}

// Reads the chunks in pending_ as far as they have come: false for bad framing or a body
// over the bound.
bool HttpAnswer::readChunks() {
    constexpr qsizetype kMaxLine = 1024;
    while (state_ == State::reading) {
        if (inChunkData_) {
            const auto take = std::min(chunkLeft_, static_cast<std::size_t>(pending_.size()));
            body_ += pending_.first(static_cast<qsizetype>(take));
            pending_.remove(0, static_cast<qsizetype>(take));
            chunkLeft_ -= take;
            if (static_cast<std::size_t>(body_.size()) > maxBody_) return false;
            if (chunkLeft_ > 0 || pending_.size() < 2) return true;
            if (!pending_.startsWith("\r\n")) return false;
            pending_.remove(0, 2);
            inChunkData_ = false;
            continue;
        }
        const qsizetype end = pending_.indexOf("\r\n");
        if (end < 0) return pending_.size() <= kMaxLine;
        if (end > kMaxLine) return false;
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 2);
        if (inTrailer_) {
            if (line.isEmpty()) state_ = State::done;
            continue;
        }
        // The size in hex digits, then any chunk extensions after ";".
        const qsizetype semicolon = line.indexOf(';');
        const QByteArray size = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
        if (size.isEmpty() || size.size() > 16) return false;
        bool ok = false;
        const qulonglong n = size.toULongLong(&ok, 16);
        if (!ok || size.startsWith('+') || size.startsWith('-') || size.toLower().startsWith("0x")) return false;
        if (n > maxBody_) return false;
        if (n == 0) {
            inTrailer_ = true;
        } else {
            chunkLeft_ = static_cast<std::size_t>(n);
            inChunkData_ = true;
        }
    }
    return true;
}

HttpAnswer::State HttpAnswer::closed() {
    if (state_ != State::reading) return state_;
    if (headRead_ && framing_ == Body::toClose) return state_ = State::done;
    return fail();
}

} // namespace orvane
