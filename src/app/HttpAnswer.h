#pragma once
// Reading an HTTP/1.1 answer from the bytes as they arrive, strictly and within bounds:
// the update check's own reader, so that nothing of a malformed answer is taken on trust
// ("HTTP/1.1 0200" is no status line, a body longer than the bound is no answer).

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <optional>

namespace orvane {

// The status code of a status line (without its line end): "HTTP/1." and one digit, one
// space, exactly three digits, then the end or a space and any reason text. None for
// anything else.
std::optional<int> httpStatusOf(QByteArrayView line);

class HttpAnswer {
public:
    enum class State { reading, done, failed };

    // The longest head taken (status line and header fields), in bytes.
    static constexpr qsizetype kMaxHead = 16 * 1024;

    // A body longer than `maxBody` bytes fails the answer.
    explicit HttpAnswer(std::size_t maxBody) : maxBody_(maxBody) {}

    // Takes the next bytes of the answer; the state after them.
    State feed(QByteArrayView bytes);
    // The connection has closed: ends a body that runs to the close, fails an answer cut short.
    State closed();

    State state() const { return state_; }
    int status() const { return status_; }
    // The body read so far (whole once done).
    const QByteArray& body() const { return body_; }
    // The Location field of the head, as given (redirections).
    const QByteArray& location() const { return location_; }

private:
    enum class Body { none, length, chunked, toClose };

    State fail() { return state_ = State::failed; }
    bool readHead();
    bool takeBody(QByteArrayView bytes);
    bool readChunks();

    std::size_t maxBody_;
    State state_ = State::reading;
    QByteArray pending_; // bytes not yet used: the head, or chunk framing
    bool headRead_ = false;
    int status_ = 0;
    Body framing_ = Body::toClose;
    std::size_t length_ = 0;  // Body::length: bytes still to come
    std::size_t chunkLeft_ = 0; // Body::chunked: data bytes left in this chunk
    bool inChunkData_ = false;
    bool inTrailer_ = false;
    QByteArray location_;
    QByteArray body_;
};

} // namespace orvane
