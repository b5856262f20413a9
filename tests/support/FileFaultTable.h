#pragma once
// Faults a test injects at the program's own file layer (model/FileFaults.h), where a
// test process cannot cause them for real (it runs as root here, whom permissions do not
// stop). The table is a file the test edits while the program, in this process or a
// child, runs; every file operation of the program reads it again.

#include "model/FileFaults.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <utility>

class FileFaultTable {
public:
    explicit FileFaultTable(QString path) : path_(std::move(path)) { save(); }
    ~FileFaultTable() {
        if (here_) qunsetenv(orvane::fileFaultsVariable);
        QFile::remove(path_);
    }
    FileFaultTable(const FileFaultTable&) = delete;
    FileFaultTable& operator=(const FileFaultTable&) = delete;

    // This process meets the table's faults from now on, until the table goes.
    void useHere() {
        qputenv(orvane::fileFaultsVariable, QFile::encodeName(path_));
        here_ = true;
    }
    // The table's file, for a child's environment (the variable's value).
    const QString& path() const { return path_; }

    // "read" or "write" of `file` fails with `error` (an errno value) from now on.
    void fail(const char* operation, int error, const QString& file) {
        lines_ << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(operation)).arg(error).arg(file);
        save();
    }
    // `file`, once opened to read it, is held before anything is read until the hold is
    // taken away (clear()), `seconds` at most.
    void hold(const QString& file, int seconds = 120) { fail("hold", seconds, file); }
    // `operation` fails no more (nor holds); the others as before.
    void lift(const char* operation) {
        const QString start = QString::fromLatin1(operation) + QLatin1Char(' ');
        lines_.removeIf([&](const QString& line) { return line.startsWith(start); });
        save();
    }
    // No operation fails any more.
    void clear() {
        lines_.clear();
        save();
    }

private:
    // Whole or not at all: a program reading it meanwhile sees the old table or the new.
    void save() {
        QSaveFile f(path_);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(lines_.join('\n').toUtf8() + '\n');
            f.commit();
        }
    }

    QString path_;
    QStringList lines_;
    bool here_ = false;
};
