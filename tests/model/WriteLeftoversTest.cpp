// The temporary files of a write carry this program's own mark in their names, and only
// names with that mark are ever taken for what a killed write left: a user's
// ".NAME.backup" or ".NAME.v1old2" beside a file is the user's, whatever its shape.

#include "model/AtomicWrite.h"
#include "model/WriteLeftovers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace orvane;

namespace {

// The names of the files made or renamed into `folder` while `act` runs, as the system
// reports them.
QStringList namesMadeDuring(const QString& folder, const std::function<void()>& act) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return {QStringLiteral("(no inotify)")};
    ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    act();
    QStringList made;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0) made << QFile::decodeName(e->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    ::close(fd);
    return made;
}

} // namespace

TEST(WriteLeftovers, AWritesTemporaryFileBearsTheProgramsMark) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : {QStringLiteral("myproj.orvane"), QStringLiteral("session.json")}) {
        SCOPED_TRACE(name.toStdString());
        const QStringList made = namesMadeDuring(dir.path(), [&] {
            std::string error;
            EXPECT_TRUE(replaceFileAtomically(dir.filePath(name), "bytes", &error)) << error;
        });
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
