// Finding the help documents, the Help menu built from them, and About.
#include "app/AIGuideWindow.h"
#include "app/AppInfo.h"
#include "app/Docs.h"
#include "app/HelpMenu.h"
#include "app/InstancePlaces.h"
#include "app/Menus.h"
#include "app/ShellActions.h"
#include "app/UpdateAlerts.h"
#include "app/UpdateFeed.h"
#include "app/Updater.h"
#include "document/Document.h"
#include "document/FileIO.h"
#include "document/History.h"
#include "document/SVGLoader.h"
#include "editor/Prefs.h"
#include "editor/rules/MainWindowRules.h"
#include "timeline/rules/TransportRules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

namespace {

// Returns nothing because ASSERT_TRUE leaves a function with a plain return. A failure therefore
// ends this helper and marks the test as failed, but the caller goes on.
void touch(const QDir& dir, const QString& name, const QByteArray& bytes = "x") {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Dividers become "-", so one comparison covers the titles, their order and where the dividers
// stand.
QStringList titles(const std::vector<HelpEntry>& entries) {
    QStringList out;
    for (const HelpEntry& e : entries) out << (e.kind == HelpEntry::Kind::divider ? QStringLiteral("-") : e.title);
    return out;
}

} // namespace

TEST(DocsFind, FirstMatchInNameOrderCaseSensitive) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // B is made before A, so a search that returned files in the order of their creation would be
    // likely to show itself.
    touch(dir, "B AI Guide.md");
    touch(dir, "A AI Guide.md");
    touch(dir, "c ai guide.md");
    // Ends in ".bak", so it holds the suffix without ending in it and must not match.
    touch(dir, "Orvane Manual.html.bak");
    ASSERT_TRUE(dir.mkdir("Z Manual.html")); // a folder is not a document

    EXPECT_EQ(Docs::find("AI Guide.md", tmp.path()), dir.filePath("A AI Guide.md"));
    // The same folder gives a different file for the lower-case suffix, which shows that the case
    // of the name decides.
    EXPECT_EQ(Docs::find("ai guide.md", tmp.path()), dir.filePath("c ai guide.md"));
    EXPECT_EQ(Docs::find("Manual.html", tmp.path()), std::nullopt);
    // No folder at all and a folder that does not exist both give no document, not an error.
    EXPECT_EQ(Docs::find("AI Guide.md", std::nullopt), std::nullopt);
    EXPECT_EQ(Docs::find("AI Guide.md", dir.filePath("missing")), std::nullopt);

    // Only the lower-case guide: no match for the real suffix.
    QTemporaryDir lower;
    // A folder of its own is needed: above, "A AI Guide.md" sorts first, so a search that ignored
    // case would still have returned the right file.
    touch(QDir(lower.path()), "orvane ai guide.md");
    EXPECT_EQ(Docs::find("AI Guide.md", lower.path()), std::nullopt);
}

// folderFor takes the folder that holds the executable. It looks for Docs inside it first, then
// for share/orvane/Docs beside it, so prefix/bin leads to prefix/share/orvane/Docs.
TEST(DocsFolder, BesideTheExecutableOrUnderTheInstallPrefix) {
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("prefix/bin"));
    ASSERT_TRUE(root.mkpath("prefix/share/orvane/Docs"));
    EXPECT_EQ(Docs::folderFor(root.filePath("prefix/bin")), root.filePath("prefix/share/orvane/Docs"));

    ASSERT_TRUE(root.mkpath("prefix/bin/Docs")); // a build tree's copy wins
    // Both folders exist by now, so this checks the order of preference and not only that the
    // nearer one is found.
    EXPECT_EQ(Docs::folderFor(root.filePath("prefix/bin")), root.filePath("prefix/bin/Docs"));

    ASSERT_TRUE(root.mkpath("empty/bin"));
    EXPECT_EQ(Docs::folderFor(root.filePath("empty/bin")), std::nullopt);
}

TEST(DocsShipped, TheBuildTreeHoldsBothDocuments) {
    // The build folder plays the part of the executable's folder here, so the documents must have
    // been copied into its Docs folder before this test runs.
    const auto folder = Docs::folderFor(QStringLiteral(ORVANE_BUILD_DIR));
    ASSERT_TRUE(folder.has_value());
    const auto manual = Docs::find(Docs::manualSuffix, folder);
    const auto guide = Docs::find(Docs::guideSuffix, folder);
    // Both are checked before the lines below read through them.
    ASSERT_TRUE(manual.has_value());
    ASSERT_TRUE(guide.has_value());
    EXPECT_TRUE(manual->endsWith("/Orvane Manual.html"));
    EXPECT_TRUE(guide->endsWith("/Orvane AI Guide.md"));
    // Real documents, not stubs.
    EXPECT_GT(QFileInfo(*manual).size(), 20000);
    // Sizes are in bytes. An empty or placeholder file would be found by its name, so only its
    // size gives it away.
    EXPECT_GT(QFileInfo(*guide).size(), 10000);
}

TEST(DocsShipped, TheGuidesProjectExamplesOpen) {
    // An assistant copies these examples into files; each must read as a project.
    const auto guide = Docs::find(Docs::guideSuffix, Docs::folderFor(QStringLiteral(ORVANE_BUILD_DIR)));
    ASSERT_TRUE(guide.has_value());
    QFile file(*guide);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());

    // The lazy group ends at the nearest closing fence, so two examples would not run together,
    // and the option lets the dot cross line breaks, which the JSON contains.
    const QRegularExpression block(QStringLiteral("```json\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    int blocks = 0;
    for (auto it = block.globalMatch(text); it.hasNext(); ++blocks) {
        const std::string json = it.next().captured(1).toStdString();
        const auto decoded = decodeProject(json);
        EXPECT_TRUE(decoded.ok()) << decoded.error;
        // EXPECT does not stop the test, so the value is read only when decoding worked.
        if (decoded.ok()) {
            EXPECT_FALSE(decoded.value->layers.empty());
        }
    }
    // Guards the loop itself: if the fences were written differently it would find nothing and
    // pass. Adding an example to the guide means raising this count.
    EXPECT_EQ(blocks, 1);

    // Takes the text between the backticks after this exact phrase, so rewording the sentence in
    // the guide breaks the test.
    const QRegularExpression smallest(QStringLiteral("smallest file Orvane reads is `([^`]*)`"));
    const auto match = smallest.match(text);
    ASSERT_TRUE(match.hasMatch());
    const auto decoded = decodeProject(match.captured(1).toStdString());
    EXPECT_TRUE(decoded.ok()) << decoded.error;
}

TEST(HelpMenu, DocumentItemsOnlyWhenTheirFilesAreFound) {
    // With no folder the divider still comes first, and the two entries that need no file remain.
    EXPECT_EQ(titles(helpMenuEntries(std::nullopt)),
              QStringList({"-", "Check for Updates…", "Orvane on orvane.app"}));

    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    touch(dir, "Orvane Manual.html");
    EXPECT_EQ(titles(helpMenuEntries(tmp.path())),
              QStringList({"Orvane Manual", "-", "Check for Updates…", "Orvane on orvane.app"}));
    touch(dir, "Orvane AI Guide.md");
    // The entries are asked for again after the file is added, since a list made earlier does not
    // change by itself.
    const auto entries = helpMenuEntries(tmp.path());
    EXPECT_EQ(titles(entries),
              QStringList({"Orvane Manual", "Guide for Your AI", "-", "Check for Updates…", "Orvane on orvane.app"}));
    EXPECT_EQ(entries[0].path, dir.filePath("Orvane Manual.html"));
    EXPECT_EQ(entries[1].path, dir.filePath("Orvane AI Guide.md"));
}

namespace {

// Stands in for the desktop's opener on the path, so nothing is launched: it notes each
// file or address it is handed, one a line.
class OpenedUrls {
public:
    // The old search path is kept so that the destructor can put it back for later tests.
    OpenedUrls() : savedPath_(qgetenv("PATH")) {
        QFile script(bin_.filePath("xdg-open"));
        if (!script.open(QIODevice::WriteOnly)) return;
        // The script appends its first argument as a line, so several calls add up in one file. It
        // sits in the same temporary folder and goes away with it.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(bin_.filePath("opened")) + "'\n");
        // Closed before use, so that the whole script is written out by the time something runs
        // it.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The path is replaced, not extended, so an opener looked up by name can only be this one.
        // The script itself can do without the path: it names its shell in full, and printf is
        // built into the common shells.
        qputenv("PATH", QFile::encodeName(bin_.path()));
    }
    // The body runs before the members are destroyed, so the path no longer points into the
    // temporary folder when that is removed.
    ~OpenedUrls() { qputenv("PATH", savedPath_); }
    // What it was handed so far, once it has been handed `count` things (or 5 s passed).
    QStringList urls(int count) {
        QStringList lines;
        // The opener runs as a separate process, so its lines turn up some time after the call.
        // The file is read again on each try, and the result of the wait is not used because the
        // caller checks how many lines it got.
        [[maybe_unused]] const bool all = QTest::qWaitFor([&] {
            QFile f(bin_.filePath("opened"));
            // Until the first call the file does not exist, which counts as an empty list.
            lines = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                                : QStringList();
            return lines.size() >= count;
        }, 5000);
        return lines;
    }

private:
    QTemporaryDir bin_;
    QByteArray savedPath_;
};

} // namespace

// Runs the entries by index: 0 is the manual, 1 the guide, 3 the update check and 4 the product
// page. Index 2 is the divider and is not run.
TEST(HelpMenu, EachEntryDoesItsJob) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    touch(dir, "Orvane Manual.html");
    touch(dir, "Orvane AI Guide.md", "# The guide");
    const auto entries = helpMenuEntries(tmp.path());
    ASSERT_EQ(entries.size(), 5u);

    OpenedUrls opened;
    // Declared before the updater, which is given its address, so it is destroyed after it.
    ScriptedUpdateAlerts alerts;
    Updater updater;
    updater.setAlerts(&alerts);
    QTcpServer closed; // a port on this machine that nothing listens on
    // Port 0 lets the system pick a free port. Its number must be read before close(), after which
    // the server no longer reports it.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // A request to this port on the same machine is turned down, so the test needs no network and
    // gets the "no answer" path.
    AppInfo::setUpdateURLForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1/updates/orvane.json").arg(port)));

    runHelpEntry(entries[0], updater); // the manual, as a local file
    // Waits for the first line before the second entry runs. Two openers started together could
    // write in either order, and the checks below go by position.
    ASSERT_EQ(opened.urls(1).size(), 1);
    runHelpEntry(entries[4], updater); // the product page
    const QStringList urls = opened.urls(2);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0], dir.filePath("Orvane Manual.html"));
    EXPECT_EQ(urls[1], QStringLiteral("https://orvane.app/apps/orvane/"));

    // Any guide window left from before is dropped, so the text checked below comes from this
    // test's file.
    AIGuideWindow::discardForTesting();
    runHelpEntry(entries[1], updater);
    ASSERT_NE(AIGuideWindow::window(), nullptr);
    EXPECT_EQ(AIGuideWindow::window()->text(), QStringLiteral("# The guide"));
    AIGuideWindow::discardForTesting();

    // "Check for Updates…" answers with an alert, here that the site did not answer.
    runHelpEntry(entries[3], updater);
    // The check runs in the background, so the alert comes only after the event loop has had time
    // to turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown.size() == 1; }, 15000));
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Couldn\u2019t check for updates"));
    // The address holds for the whole process, so it is cleared for the tests that follow.
    AppInfo::setUpdateURLForTesting({});
}

TEST(About, PlainTextWithVersionAndSite) {
    EXPECT_EQ(aboutTitle(), QStringLiteral("About Orvane"));
    // The text is compared whole, so a new version number has to be changed here too.
    EXPECT_EQ(aboutText(), QStringLiteral("Orvane\nVersion 1.0.0\n\nGeared line art that draws itself.\n\n"
                                          "Part of the Brammel suite\norvane.app"));
}


// The manual names the places the program really uses (the session, its lock, the
// settings file, each as a user's home shows it) and the texts the window really shows
// (the Timeline menu's play item, the update alerts' title and the words of the one that
// got no answer), and says where the curves' key bar lies and when "Show in Curves" is
// offered.
TEST(DocsShipped, TheManualNamesThePlacesAndTextsTheProgramUses) {
    // Reads the manual from the source tree, not the copy in the build folder.
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/share/docs/Orvane Manual.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(file.readAll());
    // Swaps the real base folder for the form a user sees, so the result does not depend on whose
    // home the test runs in: with the base at /home/u/.config, /home/u/.config/a/b becomes
    // ~/.config/a/b.
    const auto underHome = [](QStandardPaths::StandardLocation base, const char* shown, const QString& path) {
        return QString::fromLatin1(shown) + QDir(QStandardPaths::writableLocation(base)).relativeFilePath(path);
    };
    const QString session = History::sessionURL();
    // The places are asked from the program and not typed out here, so moving one of them fails
    // the test until the manual follows.
    const QString places[] = {
        underHome(QStandardPaths::GenericDataLocation, "~/.local/share/", session),
        QFileInfo(instanceLockPath(session)).fileName(),
        underHome(QStandardPaths::GenericConfigLocation, "~/.config/", Prefs::shared().settingsFile()),
    };
    for (const QString& place : places)
        EXPECT_TRUE(manual.contains(QStringLiteral("<code>") + place + QStringLiteral("</code>"))) << place.toStdString();
    // These pieces include the markup around the words, so the manual must match in its tags as
    // well as its text.
    const QString texts[] = {
        QStringLiteral("<span class=\"ui\">") + playItemTitle(false) + QStringLiteral("</span> (it reads <span class=\"ui\">") +
            playItemTitle(true),
        QStringLiteral("titled <span class=\"ui\">") + updateAlertTitle() + QStringLiteral("</span>"),
        QStringLiteral("<i>") + updateAlertFor(UpdateResult::unreachable()).message + QStringLiteral("</i> means"),
        QStringLiteral("The key bar, at the top right of the plot"),
        QStringLiteral("<span class=\"ui\">Show in Curves</span> (for a number that has keyframes"),
    };
    for (const QString& text : texts) EXPECT_TRUE(manual.contains(text)) << text.toStdString();
    EXPECT_FALSE(manual.contains(QStringLiteral("The key bar below"))) << "the key bar lies above the plot";
}

namespace {

// Gives an empty text when the file cannot be read; the caller has to check for that.
QString shippedText(const char* name) {
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/share/docs/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Groups digits the English way on every machine, as in 10,000, to match how the documents write
// their figures.
QString thousands(std::size_t n) { return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)); }

} // namespace

// What a user reads of the program's limits, streams and settings is what the program
// keeps: each figure and name below is taken from the code.
TEST(DocsShipped, TheDocumentsStateTheLimitsTheProgramKeeps) {
    const QString manual = shippedText("Orvane Manual.html");
    const QString guide = shippedText("Orvane AI Guide.md");
    // An unreadable document must stop the test here, because the checks further down that a
    // phrase is absent would hold for an empty text.
    ASSERT_FALSE(manual.isEmpty());
    ASSERT_FALSE(guide.isEmpty());
    // All three values are filled in by one call, so a percent sign within one of them could not
    // be taken for another placeholder.
    const QString projectLimits = QStringLiteral("%1 and hold at most %2 layers and %3 bands")
                                      .arg(QString::fromStdString(megabytesText(kMaxProjectFileBytes)),
                                           thousands(kMaxFileLayers), thousands(kMaxFileBands));
    const QString guideLimits = QStringLiteral("larger than %1 or holds more than %2 layers or %3 bands")
                                    .arg(QString::fromStdString(megabytesText(kMaxProjectFileBytes)),
                                         thousands(kMaxFileLayers), thousands(kMaxFileBands));
    const QString svgLimit = QStringLiteral("larger than %1, also once unpacked")
                                 .arg(QString::fromStdString(megabytesText(SVGLoader::kMaxFileBytes)));
    const QString zoom = QStringLiteral("from %1 to %2").arg(kLeastZoom).arg(kGreatestZoom);
    const QString panel = QStringLiteral("%1 to %2 points, the transport bar included").arg(kMinPanelHeight).arg(kMaxPanelHeight);
    // The variable's name is wrapped in HTML tags for the manual and in backticks for the guide,
    // which is Markdown.
    const QString feed = QStringLiteral("<code>%1</code>").arg(QLatin1String(AppInfo::updateURLVariable));
    for (const QString& text : {projectLimits, svgLimit, zoom, panel, feed, QString::fromUtf8(SVGLoader::kTooLargeToUse),
                                QStringLiteral("orvane-movies-"), QStringLiteral("orvane-sample-beat.wav")})
        EXPECT_TRUE(manual.contains(text)) << text.toStdString();
    for (const QString& text : {guideLimits, QString::fromUtf8(SVGLoader::kTooLargeToUse), QStringLiteral("orvane-movies-"),
                                QStringLiteral("`%1`").arg(QLatin1String(AppInfo::updateURLVariable)),
                                QStringLiteral("this line too goes to standard output")})
        EXPECT_TRUE(guide.contains(text)) << text.toStdString();
    // The menus write the modifiers as Qt does: Ctrl first.
    for (const QString& text : {manual, guide}) {
        // The wrong order is looked for twice, as plain text and with each key in its own tag,
        // since the tags would hide it from the first search.
        EXPECT_FALSE(text.contains(QStringLiteral("Shift+Ctrl"))) << "a shortcut written Shift+Ctrl";
        EXPECT_FALSE(text.contains(QStringLiteral("<kbd>Shift</kbd>+<kbd>Ctrl</kbd>"))) << "a shortcut written Shift+Ctrl";
    }
    EXPECT_FALSE(guide.contains(QStringLiteral("this line goes to standard error")));
}
