#pragma once
// An exFAT disk for a test, as a stick formatted for every computer is met: an image file
// made by mkfs.exfat, put on a loop device and mounted through FUSE (exfat-fuse). Such a
// disk has no hard links, no rename that refuses to replace and no modes of its own.
// Making one needs root, /dev/fuse, a free loop device and the two programs
// (scripts/install-deps.sh installs them); where any is missing, mount() says which and
// the test skips with that reason. Unmounted and taken off its loop device when it goes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/vfs.h>
#include <unistd.h>

class ExfatDisk {
public:
    // The image and the mount point go in `folder`.
    explicit ExfatDisk(const QString& folder)
        : image_(folder + QStringLiteral("/exfat.img")), at_(folder + QStringLiteral("/exfat")) {}
    ~ExfatDisk() {
        if (mounted_) run(QStringLiteral("umount"), {at_});
        if (!device_.isEmpty()) run(QStringLiteral("losetup"), {QStringLiteral("-d"), device_});
    }
    ExfatDisk(const ExfatDisk&) = delete;
    ExfatDisk& operator=(const ExfatDisk&) = delete;

    // Makes and mounts the disk: true, or false with `why` it cannot be here.
    bool mount(QString* why) {
        if (::geteuid() != 0) return fail(why, QStringLiteral("a loop device and a FUSE mount need root"));
        if (!QFile::exists(QStringLiteral("/dev/fuse"))) return fail(why, QStringLiteral("there is no /dev/fuse"));
        for (const char* program : {"mkfs.exfat", "mount.exfat-fuse", "losetup", "umount"})
            if (find(QString::fromLatin1(program)).isEmpty())
                return fail(why, QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program)));
        QFile image(image_);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(16 << 20))
            return fail(why, QStringLiteral("the image cannot be made"));
        image.close();
        if (!QDir().mkpath(at_)) return fail(why, QStringLiteral("the mount point cannot be made"));
        if (run(QStringLiteral("mkfs.exfat"), {image_}) != 0) return fail(why, QStringLiteral("mkfs.exfat failed"));
        QByteArray out;
        if (run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image_}, &out) != 0)
            return fail(why, QStringLiteral("no loop device can be had: ") + QString::fromLocal8Bit(out).trimmed());
        device_ = QString::fromLocal8Bit(out).trimmed();
        if (run(QStringLiteral("mount.exfat-fuse"), {device_, at_}, &out) != 0)
            return fail(why, QStringLiteral("the FUSE mount failed: ") + QString::fromLocal8Bit(out).trimmed());
        mounted_ = true;
        // A FUSE file system, not the folder beneath it.
        struct statfs fs {};
        constexpr long kFuseMagic = 0x65735546;
        if (::statfs(QFile::encodeName(at_).constData(), &fs) != 0 || fs.f_type != kFuseMagic)
            return fail(why, QStringLiteral("the mount is not a FUSE file system"));
        return true;
    }

    // The mounted disk's top folder.
    const QString& path() const { return at_; }

private:
    static QString find(const QString& program) {
        const QString found = QStandardPaths::findExecutable(program);
        return found.isEmpty() ? QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                               : found;
    }
    // Runs `program` to its end: its exit status (-1 when it did not run), what it said in `out`.
    static int run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(find(program), args);
        if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) return -1;
        if (out) *out = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    static bool fail(QString* why, const QString& reason) {
        if (why) *why = reason;
        return false;
    }

    QString image_, at_, device_;
    bool mounted_ = false;
};
