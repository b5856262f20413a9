// However many starts wait for the running window at once, one note shows at a time: the
// start holding the note's lock shows it, the others wait without one and every one says
// on the terminal that it waits; when the start showing the note leaves, a waiting one
// takes the note over.
#include "app/StartNotes.h"

#include "TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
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
}
