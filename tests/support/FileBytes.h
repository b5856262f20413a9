#pragma once
// A test's file of given bytes, written whole (a failure is the test's).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes `bytes` as the whole of the file at `path`; gives the path.
inline QString writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}
