// However many starts wait for the running window at once, one note shows at a time: the
// start holding the note's lock shows it, the others wait without one and every one says
// on the terminal that it waits; when the start showing the note leaves, a waiting one
// takes the note over, and once the last one leaves, its lock's file is gone. On a disk
// without locks every waiting start shows its own.
#include "app/StartNotes.h"

#include "FileFaultTable.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <memory>
#include <vector>

using namespace orvane;

namespace {

// The waiting notes on the screen.
int notesShown() {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++shown;
    return shown;
}

} // namespace

TEST(WaitingNote, OneNoteShowsAtATimeWhateverTheNumberOfWaitingStarts) {
    const QString lock = QString::fromStdString((orvaneTestRoot() / "session.json.lock.note").string());
    const QString sentence = QStringLiteral("Orvane is already running; waiting for it to take the files\u2026");
    // Each note takes its lock as a start of its own does (a lock of its own opening).
    std::vector<std::unique_ptr<WaitingNote>> starts;
    for (int i = 0; i < 5; ++i) starts.push_back(std::make_unique<WaitingNote>(lock));
    for (int turn = 0; turn < 3; ++turn)
        for (const auto& start : starts) EXPECT_TRUE(start->update(sentence));
    EXPECT_EQ(notesShown(), 1);

    // The start showing it leaves (its files handed over): the next turn of the others
    // shows it again, once.
    starts.erase(starts.begin());
    EXPECT_EQ(notesShown(), 0);
    for (const auto& start : starts) EXPECT_TRUE(start->update(sentence));
    EXPECT_EQ(notesShown(), 1);
    starts.clear();
    EXPECT_EQ(notesShown(), 0);
    EXPECT_FALSE(QFileInfo::exists(lock)) << "the note's lock is gone with the waiting starts";

    // A start that waited before, while another showed the note, holds the file that the
    // one before removed: it takes the note with a file of its own, found by every start.
    auto early = std::make_unique<WaitingNote>(lock);
    auto shown = std::make_unique<WaitingNote>(lock);
    EXPECT_TRUE(shown->update(sentence));
    EXPECT_TRUE(early->update(sentence));
    EXPECT_EQ(notesShown(), 1);
    shown.reset();
    EXPECT_TRUE(early->update(sentence));
    EXPECT_EQ(notesShown(), 1);
    auto after = std::make_unique<WaitingNote>(lock);
    EXPECT_TRUE(after->update(sentence));
    EXPECT_EQ(notesShown(), 1) << "the file of the note shown is the one under its name";
    early.reset();
    after.reset();
    EXPECT_FALSE(QFileInfo::exists(lock));
}

TEST(WaitingNote, OnADiskWithoutLocksEveryStartShowsItsOwn) {
    const QString folder = QString::fromStdString((orvaneTestRoot() / "unlocked").string());
    ASSERT_TRUE(QDir().mkpath(folder));
    FileFaultTable faults(folder + "/faults");
    faults.useHere();
    faults.fail("nolocks", ENOLCK, folder);
    const QString lock = folder + "/session.json.lock.note";
    const QString sentence = QStringLiteral("Orvane is already running; waiting for it to answer\u2026");
    WaitingNote one(lock), two(lock);
    EXPECT_TRUE(one.update(sentence));
    EXPECT_TRUE(two.update(sentence));
    EXPECT_EQ(notesShown(), 2);
}
