// The "Guide for Your AI" window: one per process, copy, save, and how it comes back.
#include "app/AIGuideWindow.h"
#include "app/Docs.h"
#include "app/UpdateAlerts.h"
#include "editor/rules/MainWindowRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

namespace {

// Runs the guide window with its outside effects replaced: the save dialog, the beep and the
// reveal become lists and a counter that the tests read. The window and its hooks are shared by
// the whole process, so each test starts and ends without a window and hands the hooks back.
class GuideWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A window left by an earlier test would keep its first text and its size, so it goes
        // before anything is shown.
        AIGuideWindow::discardForTesting();
        saved = AIGuideWindow::hooks();
        // The hooks are filled by position: ask for a path, beep, reveal. An empty answer list
        // stands for a cancelled dialog, so a test that sets no answers saves nothing.
        AIGuideWindow::hooks() = {[this](const QString& proposed) -> std::optional<QString> {
                                      proposals.append(proposed);
                                      if (answers.isEmpty()) return std::nullopt;
                                      return answers.takeFirst();
                                  },
                                  [this] { ++beeps; }, [this](const QString& path) { revealed.append(path); }};
    }
    void TearDown() override {
        // The replaced hooks hold a pointer to this fixture and must not outlive it.
        AIGuideWindow::hooks() = saved;
        AIGuideWindow::discardForTesting();
    }

    // Puts a guide where Docs::showAIGuide looks for it, replacing an earlier one. The file is
    // closed, and so flushed, when the helper returns. A failed ASSERT here leaves only the
    // helper, not the calling test.
    void writeGuide(const QString& folder, const QByteArray& text) {
        QFile file(QDir(folder).filePath("Orvane AI Guide.md"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    AIGuideWindow::Hooks saved;
    // Paths the fake dialog returns, taken from the front, one for each save.
    QStringList answers;
    // The path offered at each opening of the dialog, recorded for cancelled ones too.
    QStringList proposals;
    QStringList revealed;
    int beeps = 0;
};

// A file that cannot be opened reads as empty, so a caller that expects content fails on a missing
// file too.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(GuideWindow, ShowsTheGuideFromTheDocsFolder) {
    QTemporaryDir docs;
    writeGuide(docs.path(), "# Guide\nLayers draw lines.\n");
    ASSERT_TRUE(Docs::showAIGuide(docs.path()));
    AIGuideWindow* window = AIGuideWindow::window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Guide for Your AI"));
    EXPECT_EQ(window->size(), QSize(640, 620));
    EXPECT_EQ(window->textView()->toPlainText(), QStringLiteral("# Guide\nLayers draw lines.\n"));
    EXPECT_TRUE(window->textView()->isReadOnly());
    // Read-only must not rule out selecting a part of the text by mouse.
    EXPECT_TRUE(window->textView()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // The text shows in a font whose letters all take the same room. Fontconfig's own
    // "fixed pitch" flag is not what counts: Noto Sans Mono is reported proportional.
    const QFontMetricsF mono(window->textView()->font());
    // Without this, a font that measures nothing would pass the comparison below with 0 equal to
    // 0.
    EXPECT_GT(mono.horizontalAdvance(QLatin1Char('i')), 0);
    EXPECT_EQ(mono.horizontalAdvance(QLatin1Char('i')), mono.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(window->copyButton()->text(), QStringLiteral("Copy Guide"));
    EXPECT_EQ(window->saveButton()->text(), QStringLiteral("Save a Copy…"));
    // Dark whatever the desktop's theme.
    EXPECT_LT(window->palette().color(QPalette::Window).lightness(), 60);
    const QLabel* intro = window->findChild<QLabel*>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->text(), AIGuideWindow::introduction());
    EXPECT_TRUE(intro->text().contains(QStringLiteral("Orvane\u2019s controls")));
}

// Covers three refusals: a folder without the guide, no folder at all, and a guide that cannot be
// decoded. None of them may leave a window behind.
TEST_F(GuideWindow, NothingWithoutAReadableGuide) {
    QTemporaryDir docs;
    EXPECT_FALSE(Docs::showAIGuide(docs.path()));
    EXPECT_FALSE(Docs::showAIGuide(std::nullopt));
    // The bytes 0xFF and 0xFE never occur in UTF-8. The space after them also ends the hex escape,
    // which would otherwise take in following hex digits.
    writeGuide(docs.path(), "bad \xff\xfe utf-8");
    EXPECT_FALSE(Docs::showAIGuide(docs.path()));
    EXPECT_EQ(AIGuideWindow::window(), nullptr);
}

TEST_F(GuideWindow, ComesBackWithItsFirstText) {
    QTemporaryDir docs;
    writeGuide(docs.path(), "first");
    ASSERT_TRUE(Docs::showAIGuide(docs.path()));
    AIGuideWindow* window = AIGuideWindow::window();
    // Differs from the opening size of 640 by 620, so a kept size can be told from a fresh one.
    window->resize(700, 650);
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(AIGuideWindow::window(), window); // closing only hides it

    // The file changes while the window is hidden. The second call still succeeds, but it brings
    // back the same window with the text it was first given.
    writeGuide(docs.path(), "second");
    ASSERT_TRUE(Docs::showAIGuide(docs.path()));
    EXPECT_EQ(AIGuideWindow::window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(700, 650));
    EXPECT_EQ(window->text(), QStringLiteral("first"));
    EXPECT_EQ(window->textView()->toPlainText(), QStringLiteral("first"));
}

// Escape and Ctrl+W close it as they close secondary windows on Linux, also while its
// text has the focus; it comes back as it was.
TEST_F(GuideWindow, EscapeAndCtrlWCloseIt) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A focused text view receives the key before its window does and could swallow it, so
        // each key is tried on both.
        for (const bool textFocused : {false, true}) {
            // The text is passed in directly, so the path need not exist. From the second round
            // on, this brings back the window that the previous round closed.
            AIGuideWindow* window = AIGuideWindow::show(QStringLiteral("guide"), QStringLiteral("/x/Orvane AI Guide.md"));
            QApplication::setActiveWindow(window);
            // Focus and window shortcuts work only in an active window, so the key must wait for
            // that.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QWidget* target = window;
            if (textFocused) {
                window->textView()->setFocus();
                target = window->textView();
            }
            QTest::keyClick(target, c.key, c.modifiers);
            QApplication::processEvents();
            EXPECT_FALSE(window->isVisible()) << "text focused: " << textFocused;
            EXPECT_EQ(AIGuideWindow::window(), window);
        }
    }
}

TEST_F(GuideWindow, CopyPutsTheTextOnTheClipboardAndSaysCopiedForTwoSeconds) {
    AIGuideWindow* window = AIGuideWindow::show(QStringLiteral("guide text ✓"), QStringLiteral("/x/Orvane AI Guide.md"));
    // Known contents first, so that a copy that does nothing cannot pass on an earlier test's
    // clipboard.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(window->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("guide text ✓"));
    EXPECT_EQ(window->copyButton()->text(), QStringLiteral("Copied"));
    // Looks half a second before the label is due to change, then allows up to three seconds for
    // it, which leaves room for a slow machine on both sides.
    QTest::qWait(AIGuideWindow::kCopiedMillis - 500);
    EXPECT_EQ(window->copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->copyButton()->text() == QStringLiteral("Copy Guide"); }, 3000));
}

TEST_F(GuideWindow, SaveWritesTheCopyAndRevealsIt) {
    QTemporaryDir out;
    AIGuideWindow* window = AIGuideWindow::show(QStringLiteral("# Guide ✓\n"), QStringLiteral("/docs/Orvane AI Guide.md"));
    const QString target = QDir(out.path()).filePath("mine.md");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the guide, so a save that wrote over the start without truncating would leave a
    // tail and fail the comparison below.
    old.write("old contents that are longer than the guide");
    old.close();

    // One answer only: the click uses it up, and the later saveCopy finds the list empty and
    // counts as cancelled.
    answers = {target};
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    ASSERT_EQ(proposals.size(), 1);
    // Only the file name is checked, since the proposed folder depends on the machine.
    EXPECT_TRUE(proposals[0].endsWith(QStringLiteral("/Orvane AI Guide.md"))) << proposals[0].toStdString();
    EXPECT_EQ(readAll(target), QStringLiteral("# Guide ✓\n").toUtf8());
    EXPECT_EQ(revealed, QStringList({target}));
    EXPECT_EQ(beeps, 0);

    // Cancelling writes nothing and says nothing.
    window->saveCopy();
    EXPECT_EQ(proposals.size(), 2);
    EXPECT_EQ(revealed.size(), 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(GuideWindow, ASaveThatCannotBeWrittenBeepsAndWritesNothing) {
    AIGuideWindow* window = AIGuideWindow::show(QStringLiteral("guide"), QStringLiteral("/docs/Orvane AI Guide.md"));
    QTemporaryDir out;
    // A "folder" that is a regular file, and a folder nobody may create files in (the
    // second holds even for a privileged user).
    const QString notAFolder = QDir(out.path()).filePath("plain");
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Used in order, one for each saveCopy below. Both must fail on the write itself, since the
    // dialog did return a path.
    answers = {notAFolder + "/copy.md", QStringLiteral("/proc/orvane-guide-copy.md")};
    window->saveCopy();
    window->saveCopy();
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/orvane-guide-copy.md")));
    // The listing would also show a partial or temporary file left beside "plain".
    EXPECT_EQ(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"plain"}));
}

// The markup in both texts is there to be shown as typed; a label left to detect the format itself
// would render it as bold and italic.
TEST(UpdateAlertBox, EveryTextIsPlain) {
    UpdateAlert alert;
    alert.message = QStringLiteral("Orvane <b>2</b> is available");
    alert.informative = QStringLiteral("<i>informative</i>");
    alert.buttons = {QStringLiteral("Open the Page"), QStringLiteral("Later")};
    std::unique_ptr<QMessageBox> box(MessageBoxUpdateAlerts::makeBox(alert));
    const auto labels = box->findChildren<QLabel*>();
    int withText = 0;
    for (const QLabel* label : labels) {
        // A message box may hold labels without text, such as the one for its icon, and their
        // format does not matter.
        if (label->text().isEmpty()) continue;
        ++withText;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    // Message and informative text, one label each. The count keeps the loop from passing because
    // it found no text to check.
    EXPECT_EQ(withText, 2);
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Open the Page"));
}

// Every answer of "Check for Updates…" is titled by that command, not by the program's name.
TEST(UpdateAlertBox, IsTitledByTheCommandItAnswers) {
    // One result of each kind, since each leads to an alert of its own.
    for (const UpdateResult& result : {UpdateResult::newer(QStringLiteral("2.0"), QUrl(QStringLiteral("https://orvane.app"))),
                                       UpdateResult::current(), UpdateResult::unreachable()}) {
        std::unique_ptr<QMessageBox> box(MessageBoxUpdateAlerts::makeBox(updateAlertFor(result)));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Check for Updates")) << box->text().toStdString();
    }
}

// The title bar of a window manager shows the title beside its buttons: every answer of
// "Check for Updates…" is wide enough for "Check for Updates" and those buttons.
TEST(UpdateAlertBox, IsWideEnoughForItsTitle) {
    for (const UpdateResult& result : {UpdateResult::newer(QStringLiteral("2.0"), QUrl(QStringLiteral("https://orvane.app"))),
                                       UpdateResult::current(), UpdateResult::unreachable()}) {
        std::unique_ptr<QMessageBox> box(MessageBoxUpdateAlerts::makeBox(updateAlertFor(result)));
        box->show();
        // The box gets its final size when it is laid out for showing, so the widths are read only
        // after that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        // The title is measured in bold, the wider case, as window managers often draw titles that
        // way.
        QFont bold = box->font();
        bold.setBold(true);
        const double title = QFontMetricsF(bold).horizontalAdvance(box->windowTitle());
        EXPECT_GE(box->width(), title + kTitleBarControls) << box->text().toStdString();
        // Its texts are laid out across that width, not cut.
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty()) EXPECT_LE(label->geometry().right(), box->width()) << label->text().toStdString();
    }
}
