// Reading a file from outside with a bound: only a regular file is ever read, so a FIFO
// never holds the reader, not even one that takes the file's place between the look at
// the path and its opening; a file larger than the bound is told from one that cannot be
// read by its start alone, never taken into memory whole.
#include "FileFaultTable.h"

#include "document/FileIO.h"
#include "model/FileVersion.h"
#include "model/SystemError.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

// Far longer than a read of a few bytes takes on any machine: past it, the read is held.
constexpr auto kHeld = std::chrono::seconds(20);

struct Outcome {
    bool read = false;
    QByteArray bytes;
    std::string error;
};

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    static bool write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    static bool makeFifo(const QString& file) { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }
    // Lets a reader held in the opening of the FIFO `file` go on (to an empty read).
    static void release(const QString& file) {
        const int w = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) ::close(w);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(FileIOTest, AFifoAtThePathNeverHoldsTheRead) {
    const QString target = path(QStringLiteral("session.json"));
    // The fault table is read between the look at the path and its opening: a table that
    // is itself a FIFO holds the read there, until the test opens it to write, so the
    // test can put a FIFO in the file's place at that very moment.
    const QString gate = path(QStringLiteral("faults"));
    ASSERT_TRUE(makeFifo(gate));
    const struct Table {
        explicit Table(const QString& file) { qputenv(fileFaultsVariable, QFile::encodeName(file)); }
        ~Table() { qunsetenv(fileFaultsVariable); }
    } table(gate);

    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "a FIFO put in the file's place after the look" : "a FIFO there from the start");
        QFile::remove(target);
        if (swapped) ASSERT_TRUE(write(target, "{}"));
        else ASSERT_TRUE(makeFifo(target));

        std::promise<Outcome> promise;
        std::future<Outcome> outcome = promise.get_future();
        std::thread reader([&] {
            Outcome o;
            o.read = readFileBounded(target, 1 << 20, o.bytes, &o.error);
            promise.set_value(std::move(o));
        });
        bool gated = true;
        if (swapped) {
            int w = -1;
            gated = QTest::qWaitFor(
                [&] { return (w = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                static_cast<int>(std::chrono::milliseconds(kHeld).count()));
            if (gated) {
                EXPECT_TRUE(QFile::remove(target));
                EXPECT_TRUE(makeFifo(target));
                ::close(w);
            }
        }
        const bool ended = outcome.wait_for(kHeld) == std::future_status::ready;
        // A held read is let go, so the test can end.
        while (outcome.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            release(gate);
            release(target);
        }
        reader.join();
        ASSERT_TRUE(gated) << "the read never looked at its faults";
        ASSERT_TRUE(ended) << "the read was held by the FIFO";
        const Outcome o = outcome.get();
        EXPECT_FALSE(o.read);
        EXPECT_TRUE(o.bytes.isEmpty());
        EXPECT_EQ(o.error, "not a regular file");
    }
}

TEST_F(FileIOTest, HowABoundedReadEnds) {
    using End = BoundedRead::End;
    ASSERT_TRUE(write(path("small.json"), "{\"a\": 1}"));
    // A megabyte and a byte, of which only the start is written (the rest is a hole).
    for (const char* name : {"large.json", "failing.json"}) {
        ASSERT_TRUE(write(path(name), QByteArray(3000, 'x')));
        ASSERT_TRUE(QFile::resize(path(name), (1 << 20) + 1));
    }
    ASSERT_TRUE(makeFifo(path("fifo.json")));
    FileFaultTable faults(path("faults"));
    faults.useHere();
    faults.fail("read", EIO, path("failing.json"));
    const QByteArray eio = systemErrorText(EIO).toUtf8();

    const struct Case {
        QString file;
        End end;
        const char* error;
    } cases[] = {
        {path("small.json"), End::read, ""},
        {path("missing.json"), End::missing, "the file does not exist"},
        {path("small.json/inside.json"), End::missing, "the file does not exist"},
        {dir.path(), End::unreadable, "not a regular file"},
        {path("fifo.json"), End::unreadable, "not a regular file"},
        // Over the bound, its start read: it can be read, and is too large.
        {path("large.json"), End::tooLarge, "the file is too large (2 MB; the limit is 1 MB)"},
        // Over the bound too, but it cannot be read at all.
        {path("failing.json"), End::unreadable, eio.constData()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const BoundedRead r = readBounded(c.file, 1 << 20);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.ok(), c.end == End::read);
        EXPECT_EQ(r.error, c.error);
        if (c.end == End::read) EXPECT_EQ(r.bytes, "{\"a\": 1}");
        else EXPECT_TRUE(r.bytes.isEmpty());
        // The version is that of the file opened, when one was.
        if (c.end == End::read || c.end == End::tooLarge) EXPECT_EQ(r.version, currentFileVersion(c.file));
        else EXPECT_FALSE(r.version.exists());
    }
}
