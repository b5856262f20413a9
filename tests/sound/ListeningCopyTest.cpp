// The listening copy: a short one in memory, a long one in a nameless file on a disk, read
// back the same from any position; without a usable folder on a disk, or when the disk
// fills up midway, the copy stays whole in memory.
#include "sound/ListeningCopy.h"
#include "sound/Player.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <numeric>

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace orvane {
namespace {

std::vector<std::int16_t> ramp(std::int64_t n) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 7919 % 65536 - 32768);
    return v;
}

// Appends `samples` in uneven pieces, as a decoder hands them over.
std::shared_ptr<const ListeningCopy> written(const std::vector<std::int16_t>& samples, std::int64_t memorySamples,
                                             const QString& folder) {
    ListeningCopyWriter writer(static_cast<std::int64_t>(samples.size()), memorySamples, folder);
    for (std::size_t at = 0; at < samples.size();) {
        const std::size_t n = std::min<std::size_t>(1 + at % 4099, samples.size() - at);
        writer.append(samples.data() + at, static_cast<std::int64_t>(n));
        at += n;
    }
    EXPECT_EQ(writer.samples(), static_cast<std::int64_t>(samples.size()));
    return writer.finish();
}

// Every sample read back, in pieces from several starts, and nothing past the end.
void expectHolds(const ListeningCopy& copy, const std::vector<std::int16_t>& samples) {
    const auto n = static_cast<std::int64_t>(samples.size());
    ASSERT_EQ(copy.samples(), n);
    std::vector<std::int16_t> back(samples.size());
    ASSERT_EQ(copy.read(0, back.data(), n), n);
    EXPECT_EQ(back, samples);
    for (const std::int64_t at : {std::int64_t{0}, n / 3, std::max<std::int64_t>(n - 1, 0), n}) {
        std::vector<std::int16_t> piece(300, 0);
        const std::int64_t got = copy.read(at, piece.data(), 300);
        ASSERT_EQ(got, std::max<std::int64_t>(std::min<std::int64_t>(300, n - at), 0)) << at;
        for (std::int64_t i = 0; i < got; ++i) ASSERT_EQ(piece[static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(at + i)]);
    }
    std::int16_t past = 0;
    EXPECT_EQ(copy.read(n + 5, &past, 1), 0);
    EXPECT_EQ(copy.read(-1, &past, 1), 0);
}

struct ListeningCopyTest : ::testing::Test {
    QTemporaryDir dir;
    QString folder() const { return dir.filePath("copies"); }
    QStringList filesLeft() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST_F(ListeningCopyTest, ShortCopiesStayInMemoryLongOnesGoToANamelessFile) {
    const std::int64_t memory = 1000;
    const struct Case {
        std::int64_t samples;
        bool inFile;
    } cases[] = {
        {0, false}, {1, false}, {999, false}, {1000, false}, {1001, true},
        {3 * 131072 + 17, true}, // several writes and an uneven last one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto samples = ramp(c.samples);
        const auto copy = written(samples, memory, folder());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->inFile(), c.inFile);
        expectHolds(*copy, samples);
        // The file has no name: nothing is left in the folder, even while it is in use.
        EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(' ').toStdString();
    }
}

TEST_F(ListeningCopyTest, WithoutAUsableFolderTheCopyStaysInMemory) {
    // The folder's place is taken by a file.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto samples = ramp(50000);
    const auto copy = written(samples, 1000, folder());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->inFile());
    expectHolds(*copy, samples);
}

// A long copy's file lies on a disk: in the user's cache folder, else in a temporary folder
// that is not kept in memory. A folder in memory (tmpfs) is passed over, not even made, and
// with no other the copy stays in memory.
TEST_F(ListeningCopyTest, TheFileLiesOnADiskNeverInMemory) {
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no /dev/shm in memory";
    ASSERT_EQ(::statfs(QFile::encodeName(dir.path()).constData(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC) GTEST_SKIP() << "the temporary folder is in memory";
    const QString inMemory = QStringLiteral("/dev/shm/orvane-listening-test-%1").arg(::getpid());
    const QString onDisk = folder();
    EXPECT_EQ(ListeningCopyWriter::diskFolder({inMemory, onDisk}), onDisk);
    EXPECT_EQ(ListeningCopyWriter::diskFolder({inMemory}), QString());
    EXPECT_FALSE(QFileInfo::exists(inMemory));

    const auto samples = ramp(50000);
    const auto copy = written(samples, 1000, inMemory);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->inFile());
    expectHolds(*copy, samples);
    EXPECT_FALSE(QFileInfo::exists(inMemory));

    // By default the user's cache folder; when that is in memory, a temporary folder on a disk.
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    ASSERT_FALSE(cache.isEmpty());
    EXPECT_EQ(ListeningCopyWriter::defaultFolder(), QFile::decodeName(cache) + QStringLiteral("/Orvane"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(inMemory));
    const QString fallback = ListeningCopyWriter::defaultFolder();
    qputenv("XDG_CACHE_HOME", cache);
    EXPECT_FALSE(QFileInfo::exists(inMemory));
    ASSERT_FALSE(fallback.isEmpty());
    ASSERT_EQ(::statfs(QFile::encodeName(fallback).constData(), &fs), 0);
    EXPECT_NE(fs.f_type, TMPFS_MAGIC) << fallback.toStdString();
}

TEST_F(ListeningCopyTest, ADiskThatFillsUpMidwayBringsTheCopyBackToMemoryWhole) {
    // Files of this process may not grow past 600 KiB: the writes fail part of the way in.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 600 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto samples = ramp(2'000'000); // 4 MB
    const auto copy = written(samples, 1000, folder());
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->inFile());
    expectHolds(*copy, samples);
}

TEST_F(ListeningCopyTest, ThePlayersSourceReadsFromWhereItStarts) {
    // Stereo frames in a file: a start at frame 12,345 reads from there to the end.
    const auto samples = ramp(400000);
    const auto copy = written(samples, 1000, folder());
    ASSERT_TRUE(copy && copy->inFile());
    PcmSource source(copy, 2);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    source.rewindTo(12345);
    EXPECT_EQ(source.bytesAvailable(), (400000 - 2 * 12345) * 2);
    std::vector<std::int16_t> got;
    while (true) {
        std::vector<std::int16_t> piece(5000);
        const qint64 n = source.read(reinterpret_cast<char*>(piece.data()), 10000);
        if (n <= 0) break;
        got.insert(got.end(), piece.begin(), piece.begin() + n / 2);
    }
    EXPECT_TRUE(std::equal(got.begin(), got.end(), samples.begin() + 2 * 12345, samples.end()));
    EXPECT_EQ(got.size(), samples.size() - 2 * 12345);
    // Past the end: nothing.
    source.rewindTo(1 << 30);
    EXPECT_EQ(source.bytesAvailable(), 0);
}

} // namespace
} // namespace orvane
