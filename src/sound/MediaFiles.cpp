/*
 * Opens movies through FFmpeg under narrow limits, turns its error codes into words, and makes
 * folders only their owner can enter. openMovie checks the path with stat before FFmpeg sees it,
 * and its failures leave through one lambda that fills the error sentence. makePrivateDir stands
 * apart and rests on system calls alone.
 */
#include "MediaFiles.h"

#include "model/ShownText.h"
#include "model/SystemError.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane::media {

QString errorText(int code) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, buffer, sizeof buffer) < 0) return QStringLiteral("error %1").arg(code);
    return QString::fromUtf8(buffer);
}

QByteArray fileURL(const QString& path) { return "file:" + QFile::encodeName(path); }

InputPtr openMovie(const QString& path, QString& error) {
    const QString name = shownFileName(path);
    const auto fail = [&](const QString& why) {
        error = QStringLiteral("Cannot read the movie \u201C%1\u201D: %2.").arg(name, why);
        return InputPtr();
    };
    struct stat st {};
    // stat is not called for an empty path, so errno would be left over from something else;
    // ENOENT takes its place.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return fail(fileErrorText(path.isEmpty() ? ENOENT : errno));
    if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("it is not a regular file"));

    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", "mov", 0);
    AVFormatContext* raw = nullptr;
    const AVInputFormat* mov = av_find_input_format("mov");
    const int r = avformat_open_input(&raw, fileURL(path).constData(), mov, &opts);
    av_dict_free(&opts);
    // A failed open has already freed the context, so `raw` gets an owner only after this check.
    if (r < 0) return fail(errorText(r));
    InputPtr input(raw);
    const int info = avformat_find_stream_info(input.get(), nullptr);
    if (info < 0) return fail(errorText(info));
    return input;
}

bool makePrivateDir(const QString& dir) {
    const QByteArray local = QFile::encodeName(dir);
    if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links: a symbolic link at this path is refused even when it leads to a
    // folder of the user's.
    if (::lstat(local.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(local.constData(), 0700) != 0) return false;
    return true;
}

} // namespace orvane::media
