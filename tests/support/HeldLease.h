#pragma once
// A write lease this test process takes on a file of its own, as a file server (Samba,
// the kernel's NFS server) holds one for a client: any other opening of the file is
// refused without waiting (EWOULDBLOCK), or waits, until the lease is let go. The system
// asks the holder to let go with a signal; when asked, this holder either lets go, after
// writing its bytes at the file's start as a server writes back what its client changed,
// or keeps holding on (the system then takes the lease away itself after its lease-break
// time, 45 s by default, or when this goes). One lease at a time.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

class HeldLease {
public:
    // Takes the lease on `path`, a file no other descriptor holds open. When asked to let
    // go, writes `letGoWith` first; holds on when `holdOn`.
    HeldLease(const QString& path, QByteArray letGoWith, bool holdOn = false) : bytes_(std::move(letGoWith)) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            why_ = std::strerror(errno);
            return;
        }
        state().fd = fd_;
        state().bytes = bytes_.constData();
        state().size = static_cast<std::size_t>(bytes_.size());
        state().holdOn = holdOn;
        state().asked = false;
        struct sigaction on {};
        on.sa_handler = &asked;
        sigemptyset(&on.sa_mask);
        ::sigaction(SIGIO, &on, &before_);
        if (::fcntl(fd_, F_SETLEASE, F_WRLCK) != 0) why_ = std::strerror(errno);
    }
    ~HeldLease() {
        if (fd_ >= 0) {
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
            ::close(fd_);
        }
        state().fd = -1;
        ::sigaction(SIGIO, &before_, nullptr);
    }
    HeldLease(const HeldLease&) = delete;
    HeldLease& operator=(const HeldLease&) = delete;

    // False, with why(), where the system gives no lease (a disk without them, no right).
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    // The system asked this holder to let go.
    bool wasAsked() const { return state().asked.load(); }
    // The lease is still held (or being given up, while the system waits for the holder).
    bool held() const { return fd_ >= 0 && ::fcntl(fd_, F_GETLEASE) != F_UNLCK; }
    void letGo() const { ::fcntl(fd_, F_SETLEASE, F_UNLCK); }

private:
    struct State {
        std::atomic<int> fd{-1};
        const char* bytes = nullptr;
        std::size_t size = 0;
        bool holdOn = false;
        std::atomic<bool> asked{false};
    };
    static State& state() {
        static State s;
        return s;
    }
    // The system's request to let go: only calls a signal may make.
    static void asked(int) {
        State& s = state();
        s.asked = true;
        const int fd = s.fd.load();
        if (fd < 0 || s.holdOn) return;
        if (s.size > 0) (void)::pwrite(fd, s.bytes, s.size, 0);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }

    QByteArray bytes_;
    int fd_ = -1;
    std::string why_;
    struct sigaction before_ {};
};
