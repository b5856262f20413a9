#pragma once
// One windowed Orvane per user: a second windowed start hands its files to the running
// one over a local socket in the user's private runtime folder and exits, so two
// processes never write one session file.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace orvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's path for this user.
    static QString socketPath();

    // Tries to reach a running instance and give it `files` (absolute paths). True when
    // one took them: this process should exit.
    static bool handOver(const QStringList& files, const QString& path = socketPath());

    // Becomes the running instance: `received` gets the files later starts hand over.
    // False when another instance holds the instance lock, or the socket cannot be made.
    bool listen(std::function<void(const QStringList&)> received, const QString& path = socketPath());
    // After a failed listen: another process, running or still starting, is the instance.
    bool heldElsewhere() const { return heldElsewhere_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool heldElsewhere_ = false;
    QLocalServer server_;
    std::function<void(const QStringList&)> received_;
};

} // namespace orvane
