// The temporary files of a write carry this program's own mark in their names, and only
// names with that mark are ever taken for what a killed write left: a user's
// ".NAME.backup" or ".NAME.v1old2" beside a file is the user's, whatever its shape.

#include "FolderWatch.h"
#include "model/AtomicWrite.h"
#include "model/WriteLeftovers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace orvane;

TEST(WriteLeftovers, AWritesTemporaryFileBearsTheProgramsMark) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : {QStringLiteral("myproj.orvane"), QStringLiteral("session.json")}) {
        SCOPED_TRACE(name.toStdString());
        FolderWatch watch(dir.path());
        ASSERT_TRUE(watch.ok());
        std::string error;
        EXPECT_EQ(replaceFileAtomically(dir.filePath(name), "bytes", &error), WriteOutcome::done) << error;
        const QStringList made = watch.made();
        ASSERT_EQ(made.size(), 2) << made.join(QStringLiteral(", ")).toStdString();
        const QString temporary = made.front();
        EXPECT_TRUE(temporary.startsWith(QLatin1Char('.') + name + QStringLiteral(".orvane-partial-")))
            << temporary.toStdString();
        EXPECT_TRUE(isWriteLeftoverName(temporary, name)) << temporary.toStdString();
        EXPECT_EQ(made.back(), name); // the rename
    }
}

// Only names of the mark are leftovers: not a name a person may have chosen that only has
// the shape a temporary name once had (a dot, the file's name, six letters or digits).
TEST(WriteLeftovers, OnlyNamesWithTheMarkAreLeftovers) {
    struct Case {
        const char* name;
        const char* fileName;
        bool leftover;
    };
    const Case cases[] = {
        {".a b.orvane.orvane-partial-Xy12Ab", "a b.orvane", true},
        {".session.json.orvane-partial-000000", "session.json", true},
        {".a b.orvane.Xy12Ab", "a b.orvane", false},  // the old shape is the user's
        {".myproj.orvane.backup", "myproj.orvane", false},
        {".myproj.orvane.v1old2", "myproj.orvane", false},
        {".session.json.backup", "session.json", false},
        {".a b.orvane.orvane-partial-Xy12A", "a b.orvane", false},
        {".a b.orvane.orvane-partial-Xy12Abc", "a b.orvane", false},
        {".a b.orvane.orvane-partial-Xy12A_", "a b.orvane", false},
        {"a b.orvane.orvane-partial-Xy12Ab", "a b.orvane", false},
        {".a*b.orvane.orvane-partial-Xy12Ab", "a b.orvane", false},
        {".other.orvane.orvane-partial-Xy12Ab", "a b.orvane", false},
        {".orvane-partial-Xy12Ab", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWriteLeftoverName(QString::fromUtf8(c.name), QString::fromUtf8(c.fileName)), c.leftover) << c.name;
}
