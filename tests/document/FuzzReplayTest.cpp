// Every seed of the fuzz corpora and every case the fuzzers once found, run through the
// same entry points as the fuzz targets: an ordinary test on every build, no fuzzing.
#include "FuzzEntries.h"

#include "document/Json.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <random>
#include <string>
#include <vector>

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

QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One mutation of `text`, as a fuzzer makes them: a byte replaced, bytes inserted or
// removed, a piece repeated, the text cut short. The bytes put in are the ones that
// matter to JSON's grammar, and a few that break UTF-8.
std::string mutated(std::string text, std::mt19937& random) {
    static const std::string bytes = std::string("{}[],:\"\\ -+.eE0123456789tfnulr/\n\t\x01\x7f\x80\xBF\xC3\xE2\xED\xF0\xF4\xFF") +
                                     std::string(1, '\0');
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto anyByte = [&] { return bytes[pick(bytes.size())]; };
    const std::size_t rounds = 1 + pick(3);
    for (std::size_t r = 0; r < rounds; ++r) {
        const std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
        switch (pick(6)) {
        case 0:
            if (at < text.size()) text[at] = anyByte();
            break;
        case 1: text.insert(at, 1, anyByte()); break;
        case 2: text.erase(at, 1 + pick(4)); break;
        case 3: {
            const std::size_t from = text.empty() ? 0 : pick(text.size());
            text.insert(at, text.substr(from, 1 + pick(12)));
            break;
        }
        case 4: text.resize(at); break;
        default: text.insert(at, "\\u" + std::string(1, "0dD8fF"[pick(6)]) + "800"); break;
        }
    }
    return text;
}

} // namespace

// The pull reader that opens projects and sessions takes a text as JSON exactly when
// validateJson, which words the refusals, does: every seed of the project corpus and a
// few small texts, each mutated thousands of times with a fixed seed.
TEST(FuzzReplay, PullReaderAcceptsExactlyWhatTheCheckerAccepts) {
    std::vector<std::string> seeds = {R"({"a":[1,-2.5e-3,true,false,null,"x\u00e9\ud83d\ude00"],"b":{}})",
                                      R"([0,1E+2,"\/\b\f\n\r\t"])", "\"caf\xC3\xA9\"", "-0.0e0"};
    for (const QString& file : casesOf("project")) seeds.push_back(contentOf(file).toStdString());
    std::mt19937 random(20261217);
    std::size_t refused = 0;
    std::size_t total = 0;
    for (const std::string& seed : seeds) {
        for (int i = 0; i < 3000; ++i) {
            const std::string text = mutated(seed, random);
            const std::string check = orvane::validateJson(text);
            ++total;
            if (!check.empty()) ++refused;
            ASSERT_EQ(orvane::fuzz::pullReaderAccepts(text), check.empty())
                << (check.empty() ? "the checker accepts" : check) << "\n" << text.substr(0, 400);
        }
    }
    // Both answers were asked often.
    EXPECT_GT(refused, total / 20);
    EXPECT_GT(total - refused, total / 20);
}

TEST(FuzzReplay, ProjectCorpusAndRegressions) { replay("project", orvane::fuzz::projectInput, 4); }
TEST(FuzzReplay, SvgCorpusAndRegressions) { replay("svg", orvane::fuzz::svgInput, 10); }
TEST(FuzzReplay, SoundCorpusAndRegressions) { replay("sound", orvane::fuzz::soundInput, 10); }
