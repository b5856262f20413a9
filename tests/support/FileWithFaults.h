#pragma once
// The file a write test starts from: NAME holding its first bytes in a folder of its own,
// written by the program's atomic writer, and a table of faults this process meets from
// now on (tests/support/FileFaultTable.h); and what the test looks at afterwards: a
// file's bytes and what its folder holds.

#include "FileFaultTable.h"
#include "model/AtomicWrite.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

// The bytes of the file at `file`; none when it cannot be read.
inline QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in `folder`, hidden ones and every kind of file included.
inline QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct FileWithFaults {
    explicit FileWithFaults(const QString& name = QStringLiteral("a.orvane"), const QByteArray& first = "old")
        : file(folder + QLatin1Char('/') + name) {
        faults.useHere();
        EXPECT_TRUE(QDir().mkpath(folder));
        std::string error;
        EXPECT_EQ(orvane::replaceFileAtomically(file, first, &error), orvane::WriteOutcome::done) << error;
    }
    QTemporaryDir dir;
    FileFaultTable faults{dir.filePath(QStringLiteral("faults"))};
    const QString folder = dir.filePath(QStringLiteral("work"));
    const QString file;
};
