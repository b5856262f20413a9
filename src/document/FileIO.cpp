#include "document/FileIO.h"

#include "model/FileFaults.h"
#include "model/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

std::string megabytesText(std::size_t bytes) {
    const std::size_t mb = std::size_t{1} << 20;
    return std::to_string(bytes / mb + (bytes % mb != 0 ? 1 : 0)) + " MB";
}

namespace {

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileIdentity> fileIdentity(const QString& path, int* error) {
    struct stat st {};
    const bool there = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (error) *error = there || errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (!there) return std::nullopt;
    return identityOf(st);
}

bool readFileBounded(const QString& path, std::size_t maxBytes, QByteArray& out, std::string* error,
                     FileIdentity* identity) {
    const auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        out.clear();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists()) return fail("the file does not exist");
    if (!info.isFile()) return fail("not a regular file");
    if (info.size() < 0 || static_cast<unsigned long long>(info.size()) > maxBytes)
        return fail("the file is too large (" + megabytesText(static_cast<std::size_t>(info.size())) +
                    "; the limit is " + megabytesText(maxBytes) + ")");
    if (const int fault = injectedFileFault("read", path)) return fail(systemErrorText(fault).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return fail(file.errorString().toStdString());
    if (identity) {
        struct stat st {};
        if (::fstat(file.handle(), &st) != 0) return fail(systemErrorText(errno).toStdString());
        *identity = identityOf(st);
    }
    // Straight into a buffer of the measured size (asking for the bound instead would
    // reserve the bound and copy the text once more when it shrinks to fit).
    const auto readInto = [&](qint64 from, qint64 size) {
        out.resize(from + size);
        qint64 got = from;
        while (got < from + size) {
            const qint64 n = file.read(out.data() + got, from + size - got);
            if (n <= 0) break;
            got += n;
        }
        out.resize(got);
        return got - from;
    };
    readInto(0, info.size());
    // The file may have grown since it was measured: read on, never past the bound.
    while (file.error() == QFileDevice::NoError && readInto(out.size(), 1 << 16) > 0)
        if (static_cast<std::size_t>(out.size()) > maxBytes)
            return fail("the file is too large (the limit is " + megabytesText(maxBytes) + ")");
    if (file.error() != QFileDevice::NoError) return fail(file.errorString().toStdString());
    return true;
}

WriteOutcome writeFileAtomically(const QString& path, QByteArrayView bytes, std::string* error) {
    if (const int fault = injectedFileFault("write", path)) {
        if (error) *error = systemErrorText(fault).toStdString();
        return WriteOutcome::notReplaced;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = "cannot create the folder " + folder.toStdString();
        return WriteOutcome::notReplaced;
    }
    return replaceFileAtomically(path, bytes, error);
}

} // namespace orvane
