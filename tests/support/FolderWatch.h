#pragma once
// The names made or renamed into a folder while a test acts, as the system reports them
// (inotify): what a write makes beside its file, and nothing else, shows there. Each name
// is listed once, the first time it comes (a write that swaps its file with the one it
// replaces brings the replaced file under its temporary name, which it made already).

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool ok() const { return fd_ >= 0; }

    // The names made since the watch began, in order, each once.
    QStringList made() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && !made_.contains(QFile::decodeName(e->name))) made_ << QFile::decodeName(e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return made_;
    }

private:
    int fd_;
    QStringList made_;
};
