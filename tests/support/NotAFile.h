#pragma once
// Things with a name that are not regular files, made in a test's own folder: a named
// pipe, a device node and a socket. A write must leave each as it was. The device node is
// a private one, made with mknod beside the test's files (the numbers of a null device,
// so that a faulty write into it lands nowhere): the system's own /dev/null is never
// used, and a faulty replacement harms nothing.

#include <QFile>
#include <QString>

#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

struct NotAFile {
    enum class Kind { namedPipe, device, socket };
    Kind kind;
    const char* what; // as a reason names it: "a named pipe", "a device", "a socket"

    static constexpr NotAFile all(int i) {
        constexpr NotAFile kinds[] = {{Kind::namedPipe, "a named pipe"}, {Kind::device, "a device"}, {Kind::socket, "a socket"}};
        return kinds[i];
    }
    static constexpr int count = 3;

    // Makes it at `path`; false with `why` when this process may not (a device node
    // needs the right to make one).
    bool make(const QString& path, std::string& why) const {
        const QByteArray local = QFile::encodeName(path);
        switch (kind) {
        case Kind::namedPipe:
            if (::mkfifo(local.constData(), 0600) == 0) return true;
            break;
        case Kind::device:
            if (::mknod(local.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0) return true;
            break;
        case Kind::socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (fd < 0 || static_cast<std::size_t>(local.size()) >= sizeof address.sun_path) break;
            std::memcpy(address.sun_path, local.constData(), static_cast<std::size_t>(local.size()));
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd); // the name stays, a socket nobody listens on
            if (bound) return true;
            break;
        }
        }
        why = std::string("cannot make ") + what + " here: " + std::strerror(errno);
        return false;
    }

    // The node at `path` is still the one make() made: of its kind (a device of the same
    // numbers), not a regular file.
    bool stillThere(const QString& path) const {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
        switch (kind) {
        case Kind::namedPipe: return S_ISFIFO(st.st_mode);
        case Kind::device: return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
        case Kind::socket: return S_ISSOCK(st.st_mode);
        }
        return false;
    }
};
