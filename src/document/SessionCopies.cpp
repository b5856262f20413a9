#include "document/SessionCopies.h"

#include "model/RenameNoReplace.h"
#include "model/SystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace orvane {

namespace {

// The form of a copy's name, "NAME.KIND-NUMBER-YYYY-MM-DD-HHMMSS.SUFFIX" for a file
// "NAME.SUFFIX", taken apart by hand: a folder may hold many names, and each is looked at.
class CopyForm {
public:
    CopyForm(const QString& path, const QString& kind) {
        const QFileInfo info(path);
        head_ = info.completeBaseName() + QLatin1Char('.') + kind + QLatin1Char('-');
        tail_ = QLatin1Char('.') + info.suffix();
    }

    // The number's digits; empty when `name` is not a copy of this form.
    QString numberOf(const QString& name) const {
        if (name.size() < head_.size() + 1 + kDateLength + tail_.size() || !name.startsWith(head_) ||
            !name.endsWith(tail_))
            return {};
        const QStringView middle = QStringView(name).sliced(head_.size(), name.size() - head_.size() - tail_.size());
        const QStringView number = middle.first(middle.size() - kDateLength);
        const QStringView date = middle.last(kDateLength);
        for (qsizetype i = 0; i < kDateLength; ++i)
            if (kDate[i] == '0' ? !isDigit(date[i]) : date[i] != QLatin1Char(kDate[i])) return {};
        if (number.front() == u'0') return {};
        for (const QChar c : number)
            if (!isDigit(c)) return {};
        return number.toString();
    }

private:
    // The date's shape, a digit where a 0 stands.
    static constexpr char kDate[] = "-0000-00-00-000000";
    static constexpr qsizetype kDateLength = sizeof kDate - 1;
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    QString head_, tail_;
};

// Whether number `a` is less than number `b` (decimal digits without leading zeros, of
// any length).
bool lessNumber(const QString& a, const QString& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// The number after `number` (decimal digits, of any length).
QString nextNumber(QString number) {
    for (qsizetype i = number.size() - 1; i >= 0; --i) {
        if (number[i] != u'9') {
            number[i] = QChar(number[i].unicode() + 1);
            return number;
        }
        number[i] = u'0';
    }
    return QLatin1Char('1') + number;
}

// The highest number of a copy of `kind` beside `path`, of whatever kind of file bears
// the name (so a new copy is numbered past every name there); empty when there is none.
QString highestCopyNumber(const QString& path, const QString& kind) {
    const CopyForm form(path, kind);
    QString highest;
    const QDir folder(QFileInfo(path).absolutePath());
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (const QString n = form.numberOf(name); !n.isEmpty() && (highest.isEmpty() || lessNumber(highest, n)))
            highest = n;
    return highest;
}

} // namespace

QString copyNumber(const QString& name, const QString& path, const QString& kind) {
    return CopyForm(path, kind).numberOf(name);
}

MovedAside moveAside(const QString& path, const QString& kind) {
    const QFileInfo info(path);
    const QString highest = highestCopyNumber(path, kind);
    QString number = highest.isEmpty() ? QStringLiteral("1") : nextNumber(highest);
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    MovedAside moved;
    // Another start may take a number at the same moment: the next one is tried.
    for (int attempt = 0; attempt < 100; ++attempt, number = nextNumber(number)) {
        const QString name = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + kind +
                             QLatin1Char('-') + number + QLatin1Char('-') + date + QLatin1Char('.') + info.suffix();
        if (renameNoReplace(from, QFile::encodeName(name))) {
            moved.name = name;
            return moved;
        }
        if (errno != EEXIST) break;
    }
    moved.error = systemErrorText(errno).toStdString();
    return moved;
}

} // namespace orvane
