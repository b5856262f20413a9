// Every seed of the fuzz corpora and every case the fuzzers once found, run through the
// same entry points as the fuzz targets: an ordinary test on every build, no fuzzing.
#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace {

using Entry = std::function<void(const std::uint8_t*, std::size_t)>;

// The files of fuzz/corpus/TARGET and fuzz/regressions/TARGET.
QStringList casesOf(const char* target) {
    QStringList files;
    for (const char* kind : {"corpus", "regressions"}) {
        const QDir dir(QStringLiteral(ORVANE_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target)));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
    }
    return files;
}

void replay(const char* target, const Entry& entry, int atLeast) {
    const QStringList files = casesOf(target);
    EXPECT_GE(files.size(), atLeast) << "the corpus of " << target << " is missing";
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // An entry aborts on a broken invariant; reaching the next file is the check.
        entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    }
}

} // namespace

TEST(FuzzReplay, ProjectCorpusAndRegressions) { replay("project", orvane::fuzz::projectInput, 4); }
TEST(FuzzReplay, SvgCorpusAndRegressions) { replay("svg", orvane::fuzz::svgInput, 10); }
TEST(FuzzReplay, SoundCorpusAndRegressions) { replay("sound", orvane::fuzz::soundInput, 10); }
