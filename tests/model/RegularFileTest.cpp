// Opening a file from outside to read it: a regular file opens, with the version of what
// was opened; anything else is refused with what was found there, without blocking, and a
// read fault a test injects fails the opening of a file that is there. A file another
// program holds under a lease opens once the lease is let go, within a bound.
#include "FileBytes.h"
#include "FileFaultTable.h"
#include "HeldLease.h"

#include "model/FileVersion.h"
#include "model/RegularFile.h"
#include "model/SystemError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

TEST(RegularFile, OpensOnlyARegularFileAndSaysWhatElseWasThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeFileBytes(dir.filePath("a.txt"), "hello");
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString faulty = dir.filePath("faulty.txt");
    ASSERT_TRUE(QFile::copy(file, faulty));
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(file, link));
    FileFaultTable faults(dir.filePath("faults"));
    faults.useHere();
    faults.fail("read", EIO, faulty);
    faults.fail("read", EIO, dir.filePath("gone.txt")); // no file: nothing to fail

    const struct Case {
        QString path;
        bool open;
        bool notRegular;
        int error;
        bool missing;
    } cases[] = {
        {file, true, false, 0, false},
        {link, true, false, 0, false},
        {QString(), false, false, ENOENT, true},
        {dir.filePath("gone.txt"), false, false, ENOENT, true},
        {file + "/below", false, false, ENOTDIR, true},
        {dir.path(), false, true, 0, false},
        {fifo, false, true, 0, false},
        {"/dev/null", false, true, 0, false},
        {faulty, false, false, EIO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        RegularFile f(c.path);
        EXPECT_EQ(f.isOpen(), c.open);
        EXPECT_EQ(f.notRegular(), c.notRegular);
        EXPECT_EQ(f.error(), c.error);
        EXPECT_EQ(f.missing(), c.missing);
        if (!c.open) {
            EXPECT_EQ(f.fd(), -1);
            EXPECT_FALSE(f.version().exists());
            continue;
        }
        EXPECT_EQ(f.version(), currentFileVersion(file));
        EXPECT_EQ(f.version().size, 5);
        char bytes[16] = {};
        EXPECT_EQ(f.read(bytes, sizeof bytes), 5);
        EXPECT_STREQ(bytes, "hello");
        EXPECT_EQ(f.read(bytes, sizeof bytes), 0);
        // Moved, the descriptor goes with it, and is closed once.
        RegularFile moved = std::move(f);
        EXPECT_FALSE(f.isOpen());
        EXPECT_TRUE(moved.isOpen());
    }
}

// A file a server holds under a lease refuses an opening that does not wait, while the
// server is asked to let go: the file is opened again until it has, and what is read is
// the file as the server left it.
TEST(RegularFile, AFileUnderALeaseOpensOnceTheLeaseIsLetGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeFileBytes(dir.filePath("shared.orvane"), "before");
    const HeldLease lease(file, "after!");
    if (!lease.ok()) GTEST_SKIP() << "no lease can be taken here: " << lease.why();
    RegularFile f(file);
    ASSERT_TRUE(f.isOpen()) << fileErrorText(f.error()).toStdString();
    EXPECT_TRUE(lease.wasAsked());
    EXPECT_FALSE(lease.held());
    char bytes[16] = {};
    EXPECT_EQ(f.read(bytes, sizeof bytes), 6);
    EXPECT_EQ(QByteArray(bytes), "after!");
}

// A server that does not let go holds an opening only as long as its caller allows: no
// wait at all gives up at once, and a wait that is given up ends; either says that another
// program holds the file.
TEST(RegularFile, AWaitForALeaseIsBoundedAndMayBeGivenUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeFileBytes(dir.filePath("shared.orvane"), "before");
    const HeldLease lease(file, {}, true);
    if (!lease.ok()) GTEST_SKIP() << "no lease can be taken here: " << lease.why();
    {
        RegularFile f(file, std::chrono::milliseconds(0));
        EXPECT_FALSE(f.isOpen());
        EXPECT_FALSE(f.notRegular());
        EXPECT_EQ(f.error(), EWOULDBLOCK);
    }
    const std::atomic<bool> givenUp{true};
    RegularFile f(file, kLeaseWait, &givenUp);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.error(), EWOULDBLOCK);
    EXPECT_EQ(fileErrorText(f.error()),
              QStringLiteral("another program holds the file (a file server's lease) and has not let it go yet"));
    EXPECT_TRUE(lease.held());
}

TEST(FileVersion, TellsNoFileFromOneThatCannotBeLookedAt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeFileBytes(dir.filePath("a.txt"), "abc");
    int error = -1;
    const FileVersion v = currentFileVersion(file, &error);
    EXPECT_TRUE(v.exists());
    EXPECT_EQ(v.size, 3);
    EXPECT_EQ(error, 0);
    for (const QString& none : {QString(), dir.filePath("gone"), file + "/below"}) {
        error = -1;
        EXPECT_FALSE(currentFileVersion(none, &error).exists()) << none.toStdString();
        EXPECT_EQ(error, 0) << none.toStdString();
    }
    error = 0;
    EXPECT_FALSE(currentFileVersion(dir.filePath(QString(300, 'x')), &error).exists());
    EXPECT_EQ(error, ENAMETOOLONG);
}
