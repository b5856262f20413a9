// Large projects: whatever the program writes, it opens again, and a project that could
// not be read back is refused before anything is replaced, by every writer.
#include "DocTestUtil.h"

#include "document/FileIO.h"
#include "document/History.h"
#include "document/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Lowers the size bound for one test: a refusal is seen without a text of hundreds of
// megabytes.
struct TextLimit {
    explicit TextLimit(std::size_t bytes) { setProjectTextLimit(bytes); }
    ~TextLimit() { setProjectTextLimit(0); }
};

// A path of `count` points with six decimals, as compact text: "[[0.9,0.1],...]".
std::string pathText(int count, int seed) {
    std::string out = "[";
    out.reserve(static_cast<std::size_t>(count) * 24);
    char buf[32];
    for (int k = 0; k < count; ++k) {
        if (k != 0) out += ',';
        out += '[';
        for (int axis = 0; axis < 2; ++axis) {
            const double angle = k * (axis == 0 ? 0.0007 : 0.0011) + seed;
            const double v = std::round((axis == 0 ? std::cos(angle) : std::sin(angle)) * 0.93 * 1e6) / 1e6;
            out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
            if (axis == 0) out += ',';
        }
        out += ']';
    }
    return out + "]";
}

// The compact text of a project of `layers` layers of `points` path points each, as
// another program might write it.
std::string compactProject(int layers, int points) {
    ProjectData d = snapshotProject(ProjectModel());
    d.layers.clear();
    for (int i = 0; i < layers; ++i) d.layers.push_back(snapshotLayer(LayerModel(QUuid::createUuid())));
    const std::string empty = encodeJson(projectToJson(d), JsonStyle::compact).text;
    std::string text;
    std::size_t from = 0;
    for (int i = 0; i < layers; ++i) {
        const std::size_t at = empty.find("\"path\":[]", from) + 7;
        text.append(empty, from, at - from);
        text += pathText(points, i);
        from = at + 2;
    }
    return text.append(empty, from);
}

class LargeProject : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    FakeSoundLoader sound;
    ScriptedFilePanels panels;
    QTemporaryDir dir;
};

} // namespace

// Three layers of 500,000 path points: about 30 MB as another program writes it. Saved,
// it must open again (it once grew to 87 MB, over the reader's bound).
TEST_F(LargeProject, ABigProjectOpensSavesAndOpensAgain) {
    const QString original = path("big.orvane");
    ASSERT_EQ(writeFileAtomically(original, QByteArray::fromStdString(compactProject(3, 500'000)), nullptr), WriteOutcome::done);
    ProjectModel project;
    History::of(project).setSoundLoader(sound.loader());
    QString error;
    ASSERT_TRUE(readProject(project, original, &error)) << error.toStdString();
    ASSERT_EQ(project.layers().size(), 3u);
    project.layers()[1]->setName(QStringLiteral("edited"));

    const QString saved = path("saved.orvane");
    ASSERT_TRUE(writeProject(project, saved, &error)) << error.toStdString();
    EXPECT_LT(QFileInfo(saved).size(), 2 * QFileInfo(original).size()) << "a point takes one line, not four";

    ProjectModel reopened;
    History::of(reopened).setSoundLoader(sound.loader());
    ASSERT_TRUE(readProject(reopened, saved, &error)) << error.toStdString();
    EXPECT_EQ(reopened.layers()[1]->name(), QStringLiteral("edited"));
    EXPECT_EQ(*reopened.layers()[2]->pathPoints(), *project.layers()[2]->pathPoints());
    const QByteArray bytes = contents(saved);
    EXPECT_EQ(bytes.toStdString(), bytesOf(reopened));
    // The history starts from the text just saved, which is the project's encoding.
    EXPECT_TRUE(*History::of(reopened).committedText() ==
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

TEST_F(LargeProject, TheReadBoundIs256MegabytesForSessionsToo) {
    EXPECT_EQ(kMaxProjectFileBytes, std::size_t{256} << 20);
    EXPECT_EQ(projectTextLimit(), kMaxProjectFileBytes);
    // A file above it is refused before it is read (a sparse file costs nothing).
    const QString file = path("session.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(static_cast<qint64>(kMaxProjectFileBytes) + 1));
    f.close();
    EXPECT_EQ(readSessionFile(file).error, "the file is too large (257 MB; the limit is 256 MB)");
}

// Save, Save As and the session: a project whose file could not be read back is refused
// with the reason before anything is replaced, and the project stays as it was.
TEST_F(LargeProject, SavesThatCouldNotBeReadBackAreRefusedBeforeAnythingIsReplaced) {
    auto project = ProjectModel::demo();
    History& history = History::of(*project);
    history.setSoundLoader(sound.loader());
    const QString file = path("keep.orvane");
    const QString session = path("session.json");
    ASSERT_EQ(writeFileAtomically(file, "previous content", nullptr), WriteOutcome::done);
    ASSERT_EQ(writeFileAtomically(session, "previous session", nullptr), WriteOutcome::done);
    project->setFileURL(file);
    project->setDirty(true);

    const auto expectNothingReplaced = [&](const QString& reason) {
        ASSERT_TRUE(project->exportError());
        EXPECT_EQ(*project->exportError(), QStringLiteral("Could not save: the project is too large to be opened again (") +
                                               reason + QStringLiteral(")"));
        EXPECT_EQ(contents(file), "previous content");
        EXPECT_FALSE(QFileInfo::exists(path("other.orvane")));
        EXPECT_EQ(project->fileURL(), file);
        EXPECT_TRUE(project->dirty());
        project->setExportError(std::nullopt);
    };

    // A list longer than the reader takes.
    PointList points(kMaxFilePathPoints + 1, Point{0.5, 0.25});
    project->layers()[1]->setPathPoints(points);
    EXPECT_FALSE(ProjectFiles::save(*project, panels));
    expectNothingReplaced(QStringLiteral("layers[1].path: 1000001 entries; at most 1000000"));
    points.pop_back();
    project->layers()[1]->setPathPoints(points);
    // So are a track and a key's handles.
    const ParamMap<KeyTrack> tracks = project->layers()[0]->tracks();
    Keyframe key{QUuid::createUuid(), 0, 1, Ease::linear, std::nullopt, std::nullopt};
    project->layers()[0]->setTrack(Param::posX, KeyTrack(kMaxFileKeysPerTrack + 1, key));
    EXPECT_FALSE(ProjectFiles::save(*project, panels));
    expectNothingReplaced(QStringLiteral("layers[0].tracks.posX: 100001 entries; at most 100000"));
    key.ease = Ease::custom;
    key.bez = std::vector<double>(kMaxFileHandles + 1, 0.5);
    project->layers()[0]->setTrack(Param::posX, {key});
    EXPECT_FALSE(ProjectFiles::save(*project, panels));
    expectNothingReplaced(QStringLiteral("layers[0].tracks.posX[0].bez: 1001 entries; at most 1000"));
    project->layers()[0]->setTracks(tracks);

    // A text above the size bound (lowered here): Save, Save As, the session file.
    const std::size_t bytes = bytesOf(*project).size();
    ASSERT_GT(bytes, std::size_t{4} << 20);
    {
        const TextLimit limit(std::size_t{3} << 20);
        const QString reason = QString::fromStdString(megabytesText(bytes)) + QStringLiteral("; the limit is 3 MB");
        EXPECT_FALSE(ProjectFiles::save(*project, panels));
        expectNothingReplaced(reason);
        panels.savePaths = {path("other.orvane")};
        EXPECT_FALSE(ProjectFiles::saveAs(*project, panels));
        expectNothingReplaced(reason);

        EXPECT_FALSE(history.saveSession(session));
        EXPECT_EQ(contents(session), "previous session");
        EXPECT_EQ(history.sessionError().rfind("the session is too large to be read again (", 0), 0u)
            << history.sessionError();

        // The reader holds the same bound, so what is written always reads.
        ASSERT_EQ(writeFileAtomically(path("over.orvane"), QByteArray::fromStdString(bytesOf(*project)), nullptr), WriteOutcome::done);
        EXPECT_EQ(readProjectFile(path("over.orvane")).error,
                  "the file is too large (" + megabytesText(bytes) + "; the limit is 3 MB)");
    }
    EXPECT_TRUE(ProjectFiles::save(*project, panels));
    EXPECT_EQ(contents(file).size(), static_cast<qsizetype>(bytes));
    EXPECT_TRUE(history.saveSession(session));
    EXPECT_TRUE(history.sessionError().empty());
    EXPECT_TRUE(readSessionFile(session).ok());
}
