#pragma once
// One windowed Orvane per user, so two processes never write one session file. The
// instance lock decides: the process that holds it is the instance and listens on a
// local socket in the user's private runtime folder; while it is held, every later
// windowed start hands its files to the instance, however long the instance takes to
// answer (a busy or stopped instance, a long list), and never shows a window of its own.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

// Paths as the system's bytes: a file name need not be UTF-8 and may hold a newline.
using HandedFiles = QList<QByteArray>;

// The hand-over message: a tag, the number of paths, and each path as its length and
// its bytes, so any bytes arrive as they were sent.
QByteArray handOverMessage(const HandedFiles& files);

// Reads one hand-over message as its bytes arrive.
class HandOverReader {
public:
    enum class State { reading, done, failed };

    // The longest path taken, and the most bytes of one message.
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

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's path for this user; the lock is the same path with ".lock".
    static QString socketPath();

    enum class Start {
        instance,   // this process holds the lock: it runs, and listens
        handedOver, // the instance took the files: this process leaves
        refused,    // the instance answered but did not take them
        alone,      // the lock cannot be used here: run without one
    };
    // Takes the instance lock, or, while another process holds it, hands `files` over to
    // it: waiting as long as the instance takes to answer and trying again until either
    // it takes them or the lock comes free (its holder is gone). `waiting` is called with
    // a sentence once the wait has lasted a while.
    Start start(const HandedFiles& files, const std::function<void(const QString&)>& waiting = {},
                const QString& path = socketPath());

    // After start() gave `instance`: listens for later starts; `received` gets their files,
    // on the event loop. False when the socket cannot be made.
    bool listen(std::function<void(const HandedFiles&)> received);

    // One hand-over to a listening instance at `path`. `stillWaiting` runs now and then
    // while the instance has not answered.
    enum class HandOver { taken, refused, nobody, lost };
    static HandOver handOver(const HandedFiles& files, const QString& path, const std::function<void()>& stillWaiting = {});

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    std::function<void(const HandedFiles&)> received_;
};

} // namespace orvane
