// Atomic writes beside other threads: what a save does to the process must never show in
// the files other threads make at the same time.

#include "model/AtomicWrite.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

TEST(AtomicWrite, FilesMadeWhileSavingCarryTheUsersMask) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mode_t before = ::umask(027);
    // Three threads make new files as fast as they can (as an export and a sound load do)
    // while the main thread saves new files: each file gets 0666 less the mask, 0640.
    std::atomic<bool> stop{false};
    std::atomic<int> made{0}, wrongMode{0};
    std::vector<std::thread> makers;
    for (int t = 0; t < 3; ++t) {
        makers.emplace_back([&, t] {
            const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("made-%1").arg(t)));
            while (!stop.load(std::memory_order_relaxed)) {
                ::unlink(name.constData());
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0) continue;
                struct stat st {};
                if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0640) wrongMode.fetch_add(1);
                made.fetch_add(1);
                ::close(fd);
            }
        });
    }
    int wrongSaves = 0;
    for (int i = 0; i < 300; ++i) {
        const QString saved = dir.filePath(QStringLiteral("saved-%1").arg(i));
        std::string error;
        ASSERT_TRUE(replaceFileAtomically(saved, "bytes", &error)) << error;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &st), 0);
        if ((st.st_mode & 0777) != 0640) ++wrongSaves;
    }
    stop = true;
    for (auto& m : makers) m.join();
    const mode_t after = ::umask(before);
    EXPECT_EQ(after, 027u) << "the mask is as it was set";
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(wrongMode.load(), 0) << "of " << made.load() << " files made beside the saves";
    EXPECT_EQ(wrongSaves, 0);
}
