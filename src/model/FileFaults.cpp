#include "model/FileFaults.h"

#include <QFile>

namespace orvane {

int injectedFileFault(const char* operation, const QString& path) {
    const QByteArray table = qgetenv(fileFaultsVariable);
    if (table.isEmpty()) return 0;
    QFile file(QFile::decodeName(table));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray wanted = QByteArray(operation) + ' ';
    const QByteArray target = QFile::encodeName(path);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(wanted)) continue;
        const QByteArray rest = line.sliced(wanted.size());
        const qsizetype space = rest.indexOf(' ');
        if (space <= 0 || rest.sliced(space + 1) != target) continue;
        bool ok = false;
        const int error = rest.left(space).toInt(&ok);
        if (ok && error > 0) return error;
    }
    return 0;
}

} // namespace orvane
