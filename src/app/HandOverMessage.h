#pragma once
// The message a later start sends the running instance: the files it was given, as the
// system's bytes, so a name that is not UTF-8 or holds a newline arrives as it was sent.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace orvane {

// Paths as the system's bytes: a file name need not be UTF-8 and may hold a newline.
using HandedFiles = QList<QByteArray>;

// The hand-over message: a tag, the number of paths, and each path as its length and
// its bytes.
QByteArray handOverMessage(const HandedFiles& files);

// Reads one hand-over message as its bytes arrive. A path longer than kMaxPath is read
// like any other: the instance refuses that file when it comes to open it, not the
// whole hand-over.
class HandOverReader {
public:
    enum class State { reading, done, failed };

    // The longest path the instance opens, and the most bytes of one message.
    static constexpr quint32 kMaxPath = 64 * 1024;
    static constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;

    State feed(QByteArrayView bytes);
    State state() const { return state_; }
    const HandedFiles& files() const { return files_; }

private:
    State state_ = State::reading;
    QByteArray pending_;
    qsizetype total_ = 0;
    bool counted_ = false;
    quint32 count_ = 0;
    HandedFiles files_;
};

} // namespace orvane
