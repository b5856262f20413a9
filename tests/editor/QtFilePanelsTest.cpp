// The real unsaved-changes prompt, shown offscreen and answered by clicking its buttons.
#include "editor/QtFilePanels.h"

#include "TestApp.h"
#include "document/ProjectFiles.h"
#include "editor/Prefs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace orvane;

namespace {

// Clicks the button labelled `label` of the next modal dialog, once it is shown.
void clickWhenShown(const QString& label, QString* seenText, int attemptsLeft = 200) {
    QTimer::singleShot(5, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (attemptsLeft > 0) clickWhenShown(label, seenText, attemptsLeft - 1);
            return;
        }
        *seenText = box->text() + QLatin1Char('|') + box->informativeText();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == label) {
                b->click();
                return;
            }
        box->reject();
    });
}

// What a file dialog showed when it came up.
struct Shown {
    QString folder;
    QStringList selected; // the proposed file, in the folder shown
};

// Answers the next modal file dialog, once it is shown, after noting what it shows:
// chooses `choose`, or cancels when it is empty.
void answerFileDialog(Shown* shown, const QString& choose, int attemptsLeft = 200) {
    QTimer::singleShot(5, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (attemptsLeft > 0) answerFileDialog(shown, choose, attemptsLeft - 1);
            return;
        }
        shown->folder = dialog->directory().absolutePath();
        shown->selected = dialog->selectedFiles();
        if (choose.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(choose);
        static_cast<QDialog*>(dialog)->accept(); // public as a QDialog
    });
}

// The real preferences file for the length of a test.
struct PrefsOnDisk {
    PrefsOnDisk() { Prefs::shared().setMemoryOnly(false); }
    ~PrefsOnDisk() { Prefs::shared().setMemoryOnly(was); }
    bool was = Prefs::shared().memoryOnly();
};

} // namespace

TEST(QtFilePanels, TheDialogsStartInTheRememberedFolderWithTheProposedNameAndKeepTheChosenOne) {
    const PrefsOnDisk onDisk;
    QTemporaryDir first, second, projects;
    Prefs::shared().setValue(PrefsFolderMemory::key(FileKind::picture), first.path());
    Prefs::shared().setValue(PrefsFolderMemory::key(FileKind::project), QString());
    QtFilePanels panels;
    ProjectModel project;

    Shown shown;
    const QString chosen = second.filePath(QStringLiteral("shot.png"));
    answerFileDialog(&shown, chosen);
    EXPECT_EQ(panels.choosePNGSavePath(project, QStringLiteral("orvane.png")), chosen);
    EXPECT_EQ(shown.folder, first.path());
    EXPECT_EQ(shown.selected, QStringList{first.filePath(QStringLiteral("orvane.png"))});
    EXPECT_EQ(Prefs::shared().stringValue(PrefsFolderMemory::key(FileKind::picture), QString()), second.path());

    // The next picture panel starts where the last picture went; a cancelled one keeps it.
    answerFileDialog(&shown, QString());
    EXPECT_EQ(panels.choosePNGSavePath(project, QStringLiteral("orvane.png")), std::nullopt);
    EXPECT_EQ(shown.folder, second.path());
    EXPECT_EQ(Prefs::shared().stringValue(PrefsFolderMemory::key(FileKind::picture), QString()), second.path());

    // Nothing remembered for projects: the open panel starts beside the open project.
    project.setFileURL(projects.filePath(QStringLiteral("Spiral.orvane")));
    answerFileDialog(&shown, QString());
    EXPECT_EQ(panels.chooseOpenPath(project), std::nullopt);
    EXPECT_EQ(shown.folder, projects.path());

    // The guide and sound panels are made starting in the folder given.
    std::unique_ptr<QFileDialog> guide(QtFilePanels::makeGuideSVGDialog(nullptr, projects.path()));
    EXPECT_EQ(guide->directory().absolutePath(), projects.path());
    std::unique_ptr<QFileDialog> sound(QtFilePanels::makeSoundDialog(nullptr, second.path()));
    EXPECT_EQ(sound->directory().absolutePath(), second.path());
}

TEST(QtFilePanels, PromptHasTheTextsAndButtonsInOrder) {
    std::unique_ptr<QMessageBox> box(QtFilePanels::makeSaveChangesBox(QStringLiteral("<b>Spiral</b>"), nullptr));
    EXPECT_EQ(box->text(), QStringLiteral("Save changes to \u201C<b>Spiral</b>\u201D?"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(), QStringLiteral("Your changes will be lost if you don\u2019t save them."));
    QStringList labels;
    for (QAbstractButton* b : box->findChildren<QPushButton*>()) labels << b->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don\u2019t Save")}));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
}

TEST(QtFilePanels, ClickingThePromptAnswersConfirmDiscard) {
    struct Case {
        QString click;
        SaveChoice choice;
        bool mayGoOn;
    };
    const Case cases[] = {
        {QStringLiteral("Don\u2019t Save"), SaveChoice::dontSave, true},
        {QStringLiteral("Cancel"), SaveChoice::cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click.toStdString());
        QtFilePanels panels;
        QString seen;
        clickWhenShown(c.click, &seen);
        EXPECT_EQ(panels.askSaveChanges(QStringLiteral("Spiral")), c.choice);
        EXPECT_EQ(seen, QStringLiteral("Save changes to \u201CSpiral\u201D?|Your changes will be lost if you don\u2019t save them."));

        ProjectModel project;
        project.setDirty(true);
        clickWhenShown(c.click, &seen);
        EXPECT_EQ(ProjectFiles::confirmDiscard(project, panels), c.mayGoOn);
        EXPECT_EQ(seen.section(QLatin1Char('|'), 0, 0), QStringLiteral("Save changes to \u201CUntitled\u201D?"));
    }
}

TEST(QtFilePanels, TheSoundPanelOpensOneFileOfTheCommonSoundTypesOrAny) {
    std::unique_ptr<QFileDialog> dialog(QtFilePanels::makeSoundDialog(nullptr));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    // A short title names the command; the sentence is the panel's label, shown inside it.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Audio"));
    dialog->show();
    QLabel* message = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Choose a sound file to time your animation against.")) message = label;
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(dialog->rect().contains(QRect(message->mapTo(dialog.get(), QPoint(0, 0)), message->size())));
    dialog->hide();
    EXPECT_EQ(dialog->nameFilters(), soundFileFilters());
    EXPECT_EQ(soundFileFilters().back(), QStringLiteral("All files (*)"));

    // The scripted stand-in answers from its own queue and counts the panels.
    ScriptedFilePanels scripted;
    const ProjectModel project;
    scripted.soundPaths = {QStringLiteral("/tmp/a.wav"), QString()};
    EXPECT_EQ(scripted.chooseSoundOpenPath(project), QStringLiteral("/tmp/a.wav"));
    EXPECT_EQ(scripted.chooseSoundOpenPath(project), std::nullopt);   // an empty answer cancels
    EXPECT_EQ(scripted.chooseSoundOpenPath(project), std::nullopt);   // so does an empty queue
    EXPECT_EQ(scripted.soundPanelsShown, 3);
    EXPECT_EQ(scripted.openPanelsShown, 0);
}

// Each panel is titled by the command that shows it, and a panel that asks for a kind of
// file says what to choose in a sentence inside it, not in its title. The prompt is titled
// by what it asks.
TEST(QtFilePanels, EachPanelIsTitledByItsCommandAndSaysWhatToChooseInside) {
    using P = QtFilePanels::Panel;
    const struct {
        P panel;
        const char* title;
        const char* label; // or null
    } cases[] = {
        {P::saveProject, "Save As", nullptr},
        {P::openProject, "Open", nullptr},
        {P::saveFrame, "Save This Frame", nullptr},
        {P::renderMovie, "Render Movie", nullptr},
        {P::exportLines, "Export Lines as SVG", nullptr},
        {P::importSVG, "Import SVG", "Choose an SVG. Its longest path becomes the guide."},
        {P::addAudio, "Add Audio", "Choose a sound file to time your animation against."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QFileDialog> dialog(QtFilePanels::makePanel(c.panel, nullptr));
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        if (!c.label) continue;
        dialog->show();
        QLabel* message = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(c.label)) message = label;
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->isVisible());
        EXPECT_TRUE(dialog->rect().contains(QRect(message->mapTo(dialog.get(), QPoint(0, 0)), message->size())));
    }
    std::unique_ptr<QMessageBox> prompt(QtFilePanels::makeSaveChangesBox(QStringLiteral("Spiral"), nullptr));
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Save Changes"));
    EXPECT_EQ(prompt->text(), QStringLiteral("Save changes to \u201CSpiral\u201D?"));
}

// A panel's list shows each column of a file whole: its size ("166 bytes") and its type
// ("SVG image") are not cut, and the columns lie within the list, so the panel is wide
// enough for them.
TEST(QtFilePanels, ThePanelsShowTheirColumnsWhole) {
    QTemporaryDir folder;
    QFile file(folder.filePath("drawing.svg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0 L10 10\"/></svg>";
    svg.append(QByteArray(166 - svg.size(), ' '));
    ASSERT_EQ(file.write(svg), 166);
    file.close();
    for (const auto panel : {QtFilePanels::Panel::importSVG, QtFilePanels::Panel::exportLines}) {
        std::unique_ptr<QFileDialog> dialog(QtFilePanels::makePanel(panel, nullptr, folder.path()));
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        QHeaderView* header = list->header();
        QString cut;
        const auto whole = [&] {
            QAbstractItemModel* model = list->model();
            QModelIndex row;
            for (int i = 0; i < model->rowCount(list->rootIndex()); ++i)
                if (model->index(i, 0, list->rootIndex()).data().toString() == QStringLiteral("drawing.svg"))
                    row = model->index(i, 0, list->rootIndex());
            if (!row.isValid()) return false;
            cut.clear();
            for (int column = 0; column < header->count(); ++column) {
                const QString shown = row.siblingAtColumn(column).data().toString();
                if (shown.isEmpty()) return false; // not read yet
                // The text and the margin of 3 the style keeps on either side.
                const int needs = list->fontMetrics().horizontalAdvance(shown) + 6;
                if (header->sectionSize(column) < needs)
                    cut += QStringLiteral("\"%1\" in %2 of %3; ").arg(shown).arg(header->sectionSize(column)).arg(needs);
            }
            return cut.isEmpty() && header->length() <= list->viewport()->width();
        };
        EXPECT_TRUE(QTest::qWaitFor(whole, 10000))
            << cut.toStdString() << " the columns take " << header->length() << " of "
            << list->viewport()->width();
    }
}
