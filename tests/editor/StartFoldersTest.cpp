// Where every save and open panel starts, shown through the commands that open them
// (Save This Frame, Render Movie, Export Lines as SVG, Save As, Open, the SVG guide,
// Add Audio), with the folders kept in the real preferences: on a fresh start, after an
// export and after opening a project. The real dialog's starting folder is checked in
// QtFilePanelsTest.
#include "WidgetTestUtil.h"

#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "editor/ExportCommands.h"
#include "editor/Inspector.h"
#include "editor/Prefs.h"
#include "editor/QtFilePanels.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

QString homeFolder(const char* name) { return QDir::home().filePath(QString::fromLatin1(name)); }

constexpr FileKind kKinds[] = {FileKind::project, FileKind::picture, FileKind::movie, FileKind::svg, FileKind::sound};

struct StartFolders : ::testing::Test {
    ProjectModel project;
    LayerPtr layer = std::make_shared<LayerModel>();
    ScriptedFilePanels panels;
    std::unique_ptr<Inspector> inspector;
    QTemporaryDir exports, svgs, projects;
    bool wasMemoryOnly = Prefs::shared().memoryOnly();

    void SetUp() override {
        theme::apply(*qApp);
        // The preferences file itself, emptied of remembered folders: a first start.
        Prefs::shared().setMemoryOnly(false);
        for (const FileKind k : kKinds) Prefs::shared().setValue(PrefsFolderMemory::key(k), QString());
        for (const char* f : {"Pictures", "Videos", "Music", "Documents"}) QDir().mkpath(homeFolder(f));
        panels.setFolderMemory(std::make_unique<PrefsFolderMemory>());
        project.setCanvas(64, 64);
        project.setLayers({layer});
        project.setSelectedID(layer->id());
        layer->setGuideType(GuideType::path);
        inspector = std::make_unique<Inspector>(project, layer->id(), panels);
        inspector->resize(320, 900);
        ASSERT_TRUE(showActive(inspector.get()));
        turns();
    }
    void TearDown() override {
        for (const char* f : {"Pictures", "Videos", "Music", "Documents"}) QDir(homeFolder(f)).removeRecursively();
        Prefs::shared().setMemoryOnly(wasMemoryOnly);
    }

    // Every panel, each opened by its own command and cancelled.
    struct Panel {
        const char* name;
        std::function<void()> open;
    };
    std::vector<Panel> everyPanel() {
        return {
            {"Save This Frame", [this] { saveSnapshot(project, panels); }},
            {"Render Movie", [this] { exportVideo(project, panels); }},
            {"Export Lines as SVG", [this] { exportSVG(project, panels); }},
            {"Save As", [this] { ProjectFiles::saveAs(project, panels); }},
            {"Open", [this] { ProjectFiles::open(project, panels); }},
            {"SVG guide", [this] { QTest::mouseClick(inspector->importButton(), Qt::LeftButton); }},
            {"Add Audio", [this] { panels.chooseSoundOpenPath(project); }},
        };
    }
    // The folder each panel starts in, in the order of everyPanel().
    std::vector<QString> startFolders() {
        std::vector<QString> out;
        for (const Panel& p : everyPanel()) {
            const std::size_t before = panels.folders.size();
            p.open();
            EXPECT_EQ(panels.folders.size(), before + 1) << p.name << " showed no panel";
            out.push_back(panels.folders.size() > before ? panels.folders.back() : QString());
        }
        return out;
    }
    void expectFolders(const std::vector<QString>& expected) {
        const std::vector<QString> seen = startFolders();
        const auto all = everyPanel();
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen.at(i), expected[i]) << all[i].name;
    }
};

} // namespace

TEST_F(StartFolders, EveryPanelStartsInTheUsersFolderThenWhereItsKindWasLastChosenThenBesideTheProject) {
    ASSERT_TRUE(inspector->importButton()->isVisible());
    // A first start with an untitled project: the user's folders, never the working
    // directory; the proposed names are the usual ones.
    const QString pictures = homeFolder("Pictures"), videos = homeFolder("Videos"), music = homeFolder("Music"),
                  documents = homeFolder("Documents");
    expectFolders({pictures, videos, documents, documents, documents, documents, music});
    EXPECT_EQ(panels.exportNames, (std::vector<QString>{"orvane.png", "orvane.mov", "orvane.svg"}));
    EXPECT_EQ(panels.proposedNames, std::vector<QString>{"Untitled.orvane"});

    // After saving a frame and the lines elsewhere, those two kinds start there.
    panels.pngPaths = {exports.filePath(QStringLiteral("frame.png"))};
    saveSnapshot(project, panels);
    ASSERT_TRUE(QFile::exists(exports.filePath(QStringLiteral("frame.png"))));
    panels.svgChoices = {{svgs.filePath(QStringLiteral("lines.svg")), true, false}};
    exportSVG(project, panels);
    ASSERT_TRUE(QFile::exists(svgs.filePath(QStringLiteral("lines.svg"))));
    expectFolders({exports.path(), videos, svgs.path(), documents, documents, svgs.path(), music});

    // After opening a project, what was never chosen starts beside it.
    const QString file = projects.filePath(QStringLiteral("Spiral.orvane"));
    ASSERT_TRUE(writeProject(project, file));
    project.setFileURL(std::nullopt);
    panels.openPaths = {file};
    ProjectFiles::open(project, panels);
    ASSERT_EQ(project.fileURL(), file);
    expectFolders({exports.path(), projects.path(), svgs.path(), projects.path(), projects.path(), svgs.path(),
                   projects.path()});
    EXPECT_EQ(panels.proposedNames.back(), QStringLiteral("Spiral.orvane"));

    // The folders live in the preferences file, so the next start begins there too.
    Prefs::shared().sync();
    const QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("Orvane"));
    EXPECT_EQ(stored.value(PrefsFolderMemory::key(FileKind::picture)).toString(), exports.path());
    EXPECT_EQ(stored.value(PrefsFolderMemory::key(FileKind::svg)).toString(), svgs.path());
    EXPECT_EQ(stored.value(PrefsFolderMemory::key(FileKind::project)).toString(), projects.path());
    ScriptedFilePanels restarted;
    restarted.setFolderMemory(std::make_unique<PrefsFolderMemory>());
    const ProjectModel untitled;
    EXPECT_EQ(restarted.startFolder(FileKind::picture, untitled), exports.path());
    EXPECT_EQ(restarted.startFolder(FileKind::movie, untitled), videos);
}
