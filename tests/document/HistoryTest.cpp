// Undo and redo by whole-project encodings, the housekeeping step and timer, and the
// session file (written only where told, in the test's private HOME).
#include "DocTestUtil.h"

#include "document/Document.h"
#include "document/History.h"
#include "document/Snapshot.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::testing;

namespace {

class HistoryTest : public ::testing::Test {
protected:
    // Housekeeping is not started here, so a test can set the session path, the guard or a first
    // state before the history takes its baseline.
    void SetUp() override {
        project = ProjectModel::demo();
        history = &History::of(*project);
        // The lambda reads the member at each call, so a test moves time by assigning to clock,
        // without sleeping.
        history->setClock([this] { return clock; });
        history->setSoundLoader(sound.loader());
        sessionFile = dir.filePath(QStringLiteral("session.json"));
    }

    // Starts housekeeping with the timer stopped, so steps run only when called.
    void start() {
        // Starting takes the committed baseline and brings up the timer, so the stop has to come
        // second. Edits made before start() belong to the baseline and do not become a step.
        history->startHousekeeping();
        history->houseTimer()->stop();
    }
    // Looked up again at each call because undo and redo replace the layer objects; a reference
    // kept across them would no longer be the project's layer.
    LayerModel& first() { return *project->layers().front(); }

    FakeSoundLoader sound;
    std::unique_ptr<ProjectModel> project;
    // Not owned: the history is a child object of the project and goes with it, so this pointer
    // dangles once project is reset.
    History* history = nullptr;
    // In seconds. The starting value does not matter, since the tests work with differences from
    // it.
    double clock = 1000;
    QTemporaryDir dir;
    QString sessionFile;
};

} // namespace

TEST_F(HistoryTest, OneProjectOneHistory) {
    EXPECT_EQ(&History::of(*project), history);
    EXPECT_EQ(history->parent(), project.get());
    // No value at all before housekeeping starts. That differs from an empty string, which means
    // it has started but no state could be encoded yet.
    EXPECT_FALSE(history->committed());
    first().setR0(1);
    history->housekeeping(false);
    EXPECT_FALSE(project->canUndo()) << "nothing is recorded before housekeeping starts";
}

TEST_F(HistoryTest, HeldButtonAndExportDeferChangesToOneStep) {
    start();
    const double r0 = first().R0();
    for (int i = 1; i <= 5; ++i) {
        first().setR0(r0 + i);
        // The argument says whether the mouse button is held. With true the tick commits nothing,
        // so the five values of a drag leave no steps between them.
        history->housekeeping(true);
    }
    EXPECT_FALSE(project->canUndo());
    project->setIsExporting(true);
    first().setFreq(9);
    history->housekeeping(false);
    EXPECT_FALSE(project->canUndo());
    // A deferred change is not counted as waiting for a session write either; that follows once it
    // has been committed.
    EXPECT_FALSE(history->needsAutosave());
    project->setIsExporting(false);
    // The first free tick compares the project with the state committed before the drag, so the R0
    // and freq edits land in one step and a single undo takes back both.
    history->housekeeping(false);
    EXPECT_TRUE(project->canUndo());
    EXPECT_TRUE(project->dirty());
    EXPECT_EQ(history->undoStack().size(), 1u);
    history->housekeeping(false);
    EXPECT_EQ(history->undoStack().size(), 1u) << "no change, no step";
    history->undo();
    EXPECT_EQ(first().R0(), r0);
    EXPECT_NE(first().freq(), 9);
}

TEST_F(HistoryTest, AHoldDefersChangesToOneStepUntilItsLastRelease) {
    start();
    const double r0 = first().R0();
    {
        HousekeepingHold outer(*history);
        // On the heap so that it can be destroyed before the outer hold. Holds are counted: after
        // inner goes, the tick below still commits nothing because outer remains.
        auto inner = std::make_unique<HousekeepingHold>(*history);
        first().setR0(r0 + 1);
        history->housekeeping(false);
        inner.reset();
        first().setR0(r0 + 2);
        history->housekeeping(false);
        EXPECT_TRUE(history->housekeepingHeld());
        EXPECT_FALSE(project->canUndo());
        // The explicit release ends the hold early. The destructor at the end of the block then
        // has to find nothing left to release, just as the second call does.
        outer.release();
        outer.release(); // once only
        EXPECT_FALSE(history->housekeepingHeld());
    }
    history->housekeeping(false);
    EXPECT_EQ(history->undoStack().size(), 1u);
    // A hold that outlives its project lets go quietly.
    auto gone = std::make_unique<HousekeepingHold>(*history);
    // This destroys the history too, while a hold still refers to it. From here on neither history
    // nor first() may be used.
    project.reset();
    gone.reset();
}

// A hold of every project's housekeeping (a wheel gesture, which knows no project) defers
// this project's changes to one step as its own hold does; an extra release does nothing.
TEST_F(HistoryTest, AHoldOfEveryHousekeepingDefersChangesToOneStep) {
    start();
    const double r0 = first().R0();
    // This hold is static and shared by all histories in the process, so a test that left it in
    // place would stop later tests from recording steps.
    History::holdEveryHousekeeping();
    for (int i = 1; i <= 3; ++i) {
        first().setR0(r0 + i);
        history->housekeeping(false);
    }
    EXPECT_TRUE(History::everyHousekeepingHeld());
    EXPECT_TRUE(history->undoStack().empty());
    History::releaseEveryHousekeeping();
    History::releaseEveryHousekeeping();
    EXPECT_FALSE(History::everyHousekeepingHeld());
    history->housekeeping(false);
    EXPECT_EQ(history->undoStack().size(), 1u);
    history->undo();
    EXPECT_EQ(first().R0(), r0);
}

TEST_F(HistoryTest, KeepsTheNewest200Steps) {
    start();
    // states[0] is the baseline and states[i] the state after R0 became i, so an index into it can
    // be checked directly against the stack.
    std::vector<std::string> states{*history->committed()};
    for (int i = 1; i <= 205; ++i) {
        first().setR0(i);
        history->housekeeping(false);
        states.push_back(*history->committed());
    }
    ASSERT_EQ(history->undoStack().size(), 200u);
    // The 205 commits push states[0] to states[204]; the five oldest fall off, which leaves
    // states[5] at the front. states[205] is the committed state and is not on the stack.
    EXPECT_EQ(history->undoStack().front(), states[5]);
    EXPECT_EQ(history->undoStack().back(), states[204]);
    int undone = 0;
    while (project->canUndo()) {
        history->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    // 200 undos from R0 = 205 end at 5; the states with lower numbers are the ones that were
    // dropped.
    EXPECT_EQ(first().R0(), 5);
    EXPECT_EQ(history->redoStack().size(), 200u);
    int redone = 0;
    while (project->canRedo()) {
        history->redo();
        ++redone;
    }
    EXPECT_EQ(redone, 200);
    EXPECT_EQ(first().R0(), 205);
    EXPECT_EQ(history->undoStack().size(), 200u);
}

TEST_F(HistoryTest, UndoCommitsAPendingEditFirstAndRedoBringsItBack) {
    start();
    const double r0 = first().R0();
    history->undo();
    EXPECT_EQ(first().R0(), r0) << "nothing to undo";
    EXPECT_FALSE(project->canRedo());

    first().setR0(r0 + 55); // not yet committed
    // Undo first runs the commit that the timer has not got to yet: the r0 state goes on the
    // stack, is popped again at once, and the edited state moves to the redo stack. Without that
    // commit the edit would be lost, or undo would find nothing to do.
    history->undo();
    EXPECT_EQ(first().R0(), r0);
    EXPECT_TRUE(project->canRedo());
    EXPECT_FALSE(project->canUndo());
    EXPECT_TRUE(project->dirty());
    history->redo();
    EXPECT_EQ(first().R0(), r0 + 55);
    EXPECT_TRUE(project->canUndo());
    EXPECT_FALSE(project->canRedo());
}

TEST_F(HistoryTest, AnEditJustBeforeRedoIsKept) {
    start();
    first().setR0(10);
    history->housekeeping(false);
    history->undo();
    ASSERT_TRUE(project->canRedo());
    first().setName(QStringLiteral("edited just now"));
    // Redo commits the pending name first, and a new step clears the redo stack. There is then
    // nothing to redo, so the call leaves the edit in place instead of overwriting it with the
    // state where R0 is 10.
    history->redo();
    EXPECT_EQ(first().name(), QStringLiteral("edited just now"));
    EXPECT_FALSE(project->canRedo()) << "the edit became a step and ended the redo branch";
    history->undo();
    EXPECT_NE(first().name(), QStringLiteral("edited just now"));
}

TEST_F(HistoryTest, UndoAndRedoReplaceLayersAndKeepStateTheyDoNotStore) {
    start();
    project->setTimelineZoom(3);
    project->addLayer();
    history->housekeeping(false);
    // Kept for its address alone; it must not be dereferenced after the undo, which replaces the
    // layers.
    const LayerModel* before = project->layers()[0].get();
    history->undo();
    EXPECT_EQ(project->layers().size(), 3u);
    EXPECT_NE(project->layers()[0].get(), before);
    // The zoom is not part of the encoding, so applying a step has to leave it as the user set it.
    EXPECT_EQ(project->timelineZoom(), 3);
}

TEST_F(HistoryTest, NoPhantomStepWhenASoundHasGoneMissing) {
    project->setAudio(sound.loader()(QStringLiteral("/music/a.wav")).track);
    start();
    project->setAudio(sound.loader()(QStringLiteral("/music/b.wav")).track);
    history->housekeeping(false);
    ASSERT_EQ(history->undoStack().size(), 1u);
    *sound.fail = true; // a.wav is gone by the time undo wants it back
    history->undo();
    EXPECT_FALSE(project->audio());
    // After an undo the committed state is what the project really holds, encoded anew, not the
    // text taken from the stack. That text still names a.wav; if it were kept, the next tick would
    // see a difference, push a step and clear the redo stack.
    EXPECT_EQ(*history->committed(), bytesOf(*project));
    history->housekeeping(false);
    EXPECT_TRUE(history->undoStack().empty()) << "no step of its own after the undo";
    EXPECT_TRUE(project->canRedo());
}

TEST_F(HistoryTest, UnencodableStateKeepsTheLastGoodOneAndTheAutosavePending) {
    history->setSessionPath(sessionFile);
    history->setSessionEnabled();
    start();
    const double r0 = first().R0();
    first().setR0(r0 + 1);
    // Written at clock 1000 with r0 + 1. The text kept in good below is what the file has to go on
    // holding while later states cannot be written.
    history->housekeeping(false); // first change after quiet: written at once
    ASSERT_TRUE(QFile::exists(sessionFile));
    const std::string good = *history->committed();

    clock += 1;
    first().setR0(r0 + 2);
    history->housekeeping(false); // too soon: pending
    EXPECT_TRUE(history->needsAutosave());
    first().setR0(std::numeric_limits<double>::quiet_NaN());
    // Now 1006, well past the gap between writes, so the only thing holding back the pending write
    // is the NaN, which cannot be encoded.
    clock += 5;
    history->housekeeping(false);
    EXPECT_EQ(history->undoStack().size(), 2u);
    EXPECT_NE(*history->committed(), "");
    EXPECT_TRUE(history->needsAutosave()) << "the write waits for a state that can be written";
    EXPECT_NE(history->encodeError().find("base.R0"), std::string::npos);
    const auto onDisk = readSessionFile(sessionFile);
    ASSERT_TRUE(onDisk.ok());
    // The file still holds r0 + 1: r0 + 2 was committed but came too soon to be written, and the
    // failed encoding did not touch the file.
    EXPECT_EQ(encodeProject(onDisk.value->project), good);

    first().setR0(r0 + 3);
    clock += 5;
    history->housekeeping(false);
    EXPECT_EQ(history->undoStack().size(), 3u);
    EXPECT_FALSE(history->needsAutosave());
    EXPECT_EQ(readSessionFile(sessionFile).value->project.layers[0].base.at("R0"), r0 + 3);
    // The stack holds r0, r0 + 1 and r0 + 2. The NaN did not become a step, so undo goes from r0 +
    // 3 straight to r0 + 2.
    history->undo();
    EXPECT_EQ(first().R0(), r0 + 2);
}

TEST_F(HistoryTest, HistoryStartedOnAnUnencodableStateBeginsAtTheFirstGoodOne) {
    first().setR0(std::numeric_limits<double>::infinity());
    start();
    EXPECT_EQ(*history->committed(), "");
    history->housekeeping(false);
    EXPECT_EQ(*history->committed(), "");
    first().setR0(4);
    history->housekeeping(false);
    // The first state that can be encoded replaces the empty one without pushing it, because
    // undoing to an empty text would have nothing to decode. The next change, to 5, makes the
    // first real step.
    EXPECT_EQ(*history->committed(), bytesOf(*project));
    EXPECT_FALSE(project->canUndo()) << "there is nothing good to go back to";
    first().setR0(5);
    history->housekeeping(false);
    EXPECT_TRUE(project->canUndo());
}

TEST_F(HistoryTest, AutosaveWaitsMoreThanTwoSecondsBetweenWrites) {
    history->setSessionPath(sessionFile);
    history->setSessionEnabled();
    start();
    // Reads the file afresh each time and takes the result unchecked, so it may be called only
    // after a first write has succeeded.
    const auto writtenR0 = [&] { return readSessionFile(sessionFile).value->project.layers[0].base.at("R0"); };
    first().setR0(1);
    history->housekeeping(false);
    EXPECT_EQ(writtenR0(), 1);
    EXPECT_EQ(history->lastAutosave(), clock);
    const double t0 = clock;
    struct Step {
        double at;
        double r0;
        double written;
    };
    // Times are offsets from the write at t0. At 2.0 the gap is exactly two seconds and still too
    // short; at 2.1 the pending 3 is written although R0 did not change on that tick. The gap then
    // counts from 2.1, so 4 waits at 2.4 and goes out at 4.2.
    const Step steps[] = {{0.3, 2, 1}, {1.5, 3, 1}, {2.0, 3, 1}, {2.1, 3, 3}, {2.4, 4, 3}, {4.2, 4, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        clock = t0 + s.at;
        first().setR0(s.r0);
        history->housekeeping(false);
        EXPECT_EQ(writtenR0(), s.written);
    }
}

TEST_F(HistoryTest, SessionSavingIsOffUntilEnabledExceptWhereTold) {
    const QString real = History::sessionURL();
    EXPECT_TRUE(real.endsWith(QStringLiteral("/Orvane/session.json")));
    EXPECT_TRUE(real.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))) << "the test's private HOME";
    EXPECT_TRUE(QFileInfo(QFileInfo(real).absolutePath()).isDir()) << "the folder is made when asked for";

    start();
    first().setR0(7);
    history->housekeeping(false);
    EXPECT_FALSE(history->saveSession());
    // With saving off, a tick still counts the write as dealt with: nothing stays pending and the
    // autosave time moves on, though no file is made. Otherwise a project without a session would
    // have a write pending for good.
    EXPECT_FALSE(history->needsAutosave());
    EXPECT_EQ(history->lastAutosave(), clock);
    EXPECT_FALSE(QFile::exists(real));
    EXPECT_FALSE(history->sessionEnabled());
    // A path given by the caller is written whether or not session saving is enabled.
    EXPECT_TRUE(history->saveSession(sessionFile));
    EXPECT_TRUE(QFile::exists(sessionFile));
}

TEST_F(HistoryTest, AWindowThatKeepsTheSessionUnwrittenLeavesItAloneAndSaysWhy) {
    history->setSessionPath(sessionFile);
    history->setSessionEnabled();
    // The guard returns the reason for not writing; an empty string means that the session may be
    // written.
    history->setSessionGuard([] { return std::string("another window may write it"); });
    EXPECT_EQ(history->sessionError(), "another window may write it") << "said from the start";
    start();
    first().setR0(7);
    history->housekeeping(false);
    EXPECT_TRUE(history->needsAutosave()) << "the write is tried again";
    EXPECT_FALSE(history->saveSession());
    EXPECT_FALSE(QFile::exists(sessionFile));
    EXPECT_EQ(history->sessionError(), "another window may write it");
    // A file named by the caller is still written.
    const QString elsewhere = sessionFile + ".copy";
    EXPECT_TRUE(history->saveSession(elsewhere));
    EXPECT_TRUE(QFile::exists(elsewhere));
    // Writing elsewhere does not clear the report, which is about the session file and still
    // holds.
    EXPECT_EQ(history->sessionError(), "another window may write it");
}

TEST_F(HistoryTest, AWindowThatLeavesTheSessionAloneTriesAgainAndWritesOnceItMay) {
    history->setSessionPath(sessionFile);
    history->setSessionEnabled();
    bool may = false;
    int asked = 0;
    history->setSessionGuard([&] {
        ++asked;
        return may ? std::string() : std::string("the lock cannot be opened");
    });
    start();
    first().setR0(7);
    history->housekeeping(false);
    // The tick above may have asked the guard as well, so the count is taken here and just the
    // explicit save is measured.
    const int before = asked;
    EXPECT_FALSE(history->saveSession());
    EXPECT_EQ(asked, before + 1);
    EXPECT_FALSE(QFile::exists(sessionFile));
    EXPECT_EQ(history->sessionError(), "the lock cannot be opened");
    EXPECT_TRUE(history->needsAutosave()) << "it gave up trying";

    may = true;
    EXPECT_TRUE(history->saveSession());
    const int granted = asked;
    EXPECT_TRUE(readSessionFile(sessionFile).ok());
    EXPECT_EQ(history->sessionError(), "");
    // From then on the session is written as usual, asking before every write (a lock
    // lost later is noticed at the next one).
    first().setR0(8);
    // The clock has not moved since the last write, so this tick commits the step without trying
    // to write. The one extra question to the guard comes from the saveSession() below.
    history->housekeeping(false);
    EXPECT_TRUE(history->saveSession());
    EXPECT_EQ(asked, granted + 1);
    may = false;
    EXPECT_FALSE(history->saveSession());
    // A refused save leaves the file from the last permitted one in place and readable.
    EXPECT_EQ(readSessionFile(sessionFile).value->project.layers[0].base.at("R0"), 8);
}

TEST_F(HistoryTest, SessionRestoresProjectFileDirtyFlagAndPlayhead) {
    start();
    first().setR0(first().R0() + 55);
    history->housekeeping(false);
    // This test creates no file at that path; the session carries the project's contents itself
    // and the path as a plain record.
    project->setFileURL(QStringLiteral("/home/me/roundtrip.orvane"));
    project->setTime(3.25);
    ASSERT_TRUE(history->saveSession(sessionFile));

    ProjectModel restored;
    History& rh = History::of(restored);
    EXPECT_TRUE(rh.restoreSession(sessionFile));
    EXPECT_EQ(restored.layers()[0]->R0(), first().R0());
    EXPECT_EQ(restored.time(), 3.25);
    EXPECT_EQ(restored.fileURL(), QStringLiteral("/home/me/roundtrip.orvane"));
    // The edit was not saved to the project's own file, so the flag has to survive the restart or
    // the user would not be warned of unsaved work.
    EXPECT_TRUE(restored.dirty());
    EXPECT_EQ(restored.selectedID(), restored.layers()[0]->id());
    // Undo steps are not stored in a session. The restored state becomes the committed baseline,
    // even though housekeeping was not started on this history.
    EXPECT_FALSE(restored.canUndo());
    EXPECT_EQ(*rh.committed(), bytesOf(restored));
    EXPECT_EQ(bytesOf(restored), bytesOf(*project));
}

TEST_F(HistoryTest, SessionTimeIsClampedAndBadSessionsAreIgnored) {
    // The file is closed, and so flushed, when the lambda returns, before any restore reads it.
    // The ASSERT inside leaves the lambda only, not the test.
    const auto writeSession = [&](const SessionData& s) {
        QFile f(sessionFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(encodeSession(s).text));
    };
    SessionData s{snapshotProject(*project), std::nullopt, false, -1};
    struct Case {
        double time;
        double expected;
    };
    // The playhead is limited to the project's length: -1 becomes 0, 1e9 becomes the duration, and
    // 2 is kept as it is.
    for (const Case c : {Case{-1, 0}, Case{1e9, project->duration()}, Case{2, 2}}) {
        s.time = c.time;
        writeSession(s);
        ProjectModel p;
        // Set first to show that restoring a session without a path clears an old one instead of
        // keeping it.
        p.setFileURL(QStringLiteral("/old.orvane"));
        ASSERT_TRUE(History::of(p).restoreSession(sessionFile));
        EXPECT_EQ(p.time(), c.expected);
        EXPECT_FALSE(p.fileURL()) << "no filePath: untitled";
        EXPECT_FALSE(p.dirty());
    }

    ProjectModel untouched;
    const std::string before = bytesOf(untouched);
    // Three kinds of bad session follow: one that decodes but has no layers, a missing file, and
    // valid JSON whose project is a number. Each has to be refused before the model is changed, as
    // the last check confirms.
    s.project.layers.clear();
    writeSession(s);
    EXPECT_FALSE(History::of(untouched).restoreSession(sessionFile));
    EXPECT_FALSE(History::of(untouched).restoreSession(dir.filePath(QStringLiteral("missing.json"))));
    QFile f(sessionFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"project\": 5}");
    f.close();
    EXPECT_FALSE(History::of(untouched).restoreSession(sessionFile));
    EXPECT_EQ(bytesOf(untouched), before);
}

TEST_F(HistoryTest, TimerRecordsOnlyOnceTheButtonIsReleased) {
    bool held = true;
    history->setMouseProbe([&] { return held; });
    history->startHousekeeping();
    ASSERT_NE(history->houseTimer(), nullptr);
    EXPECT_EQ(history->houseTimer()->interval(), 300);
    EXPECT_TRUE(history->houseTimer()->isActive());
    first().setR0(42);
    int ticks = 0;
    // Qt calls slots in the order they were connected, so this one runs after the history's own.
    // Two counted ticks are therefore two ticks the history has already handled with the button
    // held.
    QObject::connect(history->houseTimer(), &QTimer::timeout, [&] { ++ticks; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
    EXPECT_GE(ticks, 2);
    EXPECT_FALSE(project->canUndo());
    held = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return project->canUndo(); }, 5000));
    EXPECT_EQ(history->undoStack().size(), 1u);
}

// A session that cannot be written is reported (the reason and the folder) and tried again
// until a write succeeds, which clears the report; a full disk is not rewritten every tick.
TEST_F(HistoryTest, AFailedSessionWriteIsReportedAndTriedAgainUntilOneSucceeds) {
    const QString blocked = dir.filePath(QStringLiteral("Orvane"));
    {
        // An ordinary file takes the name the folder needs, so creating the folder fails without
        // any change to permissions.
        QFile file(blocked); // a file where the session's folder should be
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString session = blocked + QStringLiteral("/session.json");
    history->setSessionPath(session);
    history->setSessionEnabled();
    int reports = 0;
    QObject::connect(history, &History::sessionProblemChanged, [&] { ++reports; });
    start();
    first().setR0(5);
    history->housekeeping(false);
    EXPECT_EQ(history->sessionError(), "session.json: cannot create the folder " + blocked.toStdString());
    EXPECT_EQ(history->sessionFolder(), blocked);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(history->needsAutosave()) << "the write stays pending";

    // Tried again only after the retry interval, then with success once the way is clear.
    ASSERT_TRUE(QFile::remove(blocked));
    const double failedAt = clock;
    // Past the usual gap between writes but still within the longer retry interval, so the tick
    // must not try, even though the obstacle is gone and a write would succeed.
    clock = failedAt + History::kAutosaveInterval + 0.1;
    history->housekeeping(false);
    EXPECT_FALSE(QFile::exists(session));
    EXPECT_FALSE(history->sessionError().empty());
    clock = failedAt + History::kSessionRetryInterval + 0.1;
    history->housekeeping(false);
    ASSERT_TRUE(readSessionFile(session).ok());
    EXPECT_EQ(readSessionFile(session).value->project.layers[0].base.at("R0"), 5);
    EXPECT_TRUE(history->sessionError().empty());
    EXPECT_TRUE(history->sessionFolder().isEmpty());
    EXPECT_FALSE(history->needsAutosave());
    // One report for the failure and one for its clearing; the tick that did not retry adds none.
    EXPECT_EQ(reports, 2);
}

// The real timer keeps trying while the write fails: it does not rest.
TEST_F(HistoryTest, TheTimerDoesNotRestWhileTheSessionCannotBeWritten) {
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    history->setSessionPath(blocked + QStringLiteral("/session.json"));
    history->setSessionEnabled();
    // Replaces the real mouse state, so a button held on the machine running the test cannot defer
    // the commit.
    history->setMouseProbe([] { return false; });
    history->startHousekeeping();
    first().setR0(5);
    QEventLoop loop;
    // Four intervals leave time for the tick that fails to write and for later ones in which the
    // timer could have stopped. The test's clock stands still, so the retry time does not arrive;
    // the pending write alone has to keep the timer running.
    QTimer::singleShot(4 * History::kHousekeepingIntervalMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(history->sessionError().empty());
    EXPECT_TRUE(history->houseTimer()->isActive()) << "a write that failed is tried again";
}
