#include "document/FileIO.h"

#include "model/RegularFile.h"
#include "model/ShownText.h"
#include "model/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace orvane {

std::string megabytesText(std::size_t bytes) {
    const std::size_t mb = std::size_t{1} << 20;
    return std::to_string(bytes / mb + (bytes % mb != 0 ? 1 : 0)) + " MB";
}

BoundedRead readBounded(const QString& path, std::size_t maxBytes, const std::atomic<bool>* cancel,
                        std::chrono::milliseconds leaseWait) {
    using End = BoundedRead::End;
    BoundedRead result;
    const auto fail = [&result](End end, std::string why) {
        result.end = end;
        result.error = std::move(why);
        result.bytes.clear();
        return std::move(result);
    };
    RegularFile file(path, leaseWait, cancel);
    if (!file.isOpen())
        return fail(file.missing() ? End::missing : End::unreadable,
                    file.notRegular() ? std::string("not a regular file") : fileErrorText(file.error()).toStdString());
    result.version = file.version();
    const auto measured = static_cast<std::size_t>(std::max<std::int64_t>(result.version.size, 0));
    if (measured > maxBytes) {
        // Only its start: enough to know that it can be read (a file that cannot be read
        // is not to be taken for one whose bytes are wrong), never the whole into memory.
        char start[4096];
        if (file.read(start, sizeof start) < 0) return fail(End::unreadable, systemErrorText(errno).toStdString());
        return fail(End::tooLarge, "the file is too large (" + megabytesText(measured) + "; the limit is " +
                                       megabytesText(maxBytes) + ")");
    }
    // Straight into a buffer of the measured size and one byte more, so the read that
    // finds the end needs no room of its own (asking for the bound instead would reserve
    // the bound, and growing the buffer may copy the text once more); the file may have
    // grown since it was measured: read on, never far past the bound.
    QByteArray& bytes = result.bytes;
    bytes.resize(static_cast<qsizetype>(measured) + 1);
    // In pieces, so a read that is given up ends soon.
    constexpr qsizetype kPiece = qsizetype{16} << 20;
    qsizetype got = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return fail(End::unreadable, "the read was given up");
        if (got == bytes.size()) {
            if (static_cast<std::size_t>(got) > maxBytes)
                return fail(End::tooLarge, "the file is too large (the limit is " + megabytesText(maxBytes) + ")");
            bytes.resize(got + (qsizetype{1} << 16));
        }
        const long long n = file.read(bytes.data() + got, static_cast<std::size_t>(std::min(bytes.size() - got, kPiece)));
        if (n < 0) return fail(End::unreadable, systemErrorText(errno).toStdString());
        if (n == 0) break;
        got += static_cast<qsizetype>(n);
    }
    bytes.resize(got);
    result.end = End::read;
    return result;
}

bool readFileBounded(const QString& path, std::size_t maxBytes, QByteArray& out, std::string* error,
                     std::chrono::milliseconds leaseWait) {
    BoundedRead read = readBounded(path, maxBytes, nullptr, leaseWait);
    out = std::move(read.bytes);
    if (error) *error = std::move(read.error);
    return read.ok();
}

WriteOutcome writeFileAtomically(const QString& path, QByteArrayView bytes, std::string* error) {
    const std::string_view piece(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return writeFileAtomically(path, std::span<const std::string_view>(&piece, 1), error);
}

WriteOutcome writeFileAtomically(const QString& path, std::span<const std::string_view> pieces, std::string* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = (shownFileName(path) + QStringLiteral(": cannot create the folder ") + folder).toStdString();
        return WriteOutcome::notReplaced;
    }
    return replaceFileAtomically(path, pieces, error);
}

} // namespace orvane
