// The project as a document: display name, write, read, new project, and the File
// menu flows through scripted panels.
#include "DocTestUtil.h"

#include "document/FileIO.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "model/ShownText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Runs saves and opens on real files in a temporary folder and compares projects by their encoded
// bytes, so a difference in anything the encoding holds is seen. The fixture gives each test a
// demo project whose history has a fake sound loader. Tests fill the queues in panels first, then
// call a ProjectFiles function, which takes its answers from them; an empty queue stands for a
// cancelled panel. Tests of undo edit a layer and call housekeeping themselves, since that call is
// what turns an edit into a step.
class ProjectFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectModel::demo();
        History::of(*project).setSoundLoader(sound.loader());
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // A file that cannot be opened gives the same empty array as an empty file, so tests compare
    // with text that is not empty.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before project, so it is destroyed after it: a loader held by the project's history
    // does not outlive the object it came from.
    FakeSoundLoader sound;
    std::unique_ptr<ProjectModel> project;
    ScriptedFilePanels panels;
    QTemporaryDir dir;
};

} // namespace

TEST(DisplayName, UntitledOrTheFileNameWithoutItsLastExtension) {
    struct Case {
        std::optional<QString> file;
        QString name;
    };
    // Only the last extension goes: a.b.orvane keeps its inner dot and gives a.b, and a name with
    // no extension stays whole.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Untitled")},
        {QStringLiteral("/home/me/Spiral.orvane"), QStringLiteral("Spiral")},
        {QStringLiteral("/home/me/a.b.orvane"), QStringLiteral("a.b")},
        {QStringLiteral("/home/me/plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        ProjectModel p;
        p.setFileURL(c.file);
        EXPECT_EQ(displayName(p), c.name);
    }
}

TEST_F(ProjectFilesTest, SaveAndReopenGivesTheSameBytes) {
    project->setExportCodec(VideoCodec::hevc);
    // Set so that the check for a clean project after the write proves that the write cleared the
    // flag.
    project->setDirty(true);
    // Taken before the write, so the comparison with the file shows that writing encodes the
    // project just as it stood.
    const std::string bytes1 = bytesOf(*project);
    const QString file = path("roundtrip.orvane");
    QString error;
    ASSERT_TRUE(writeProject(*project, file, &error)) << error.toStdString();
    EXPECT_EQ(contents(file).toStdString(), bytes1);
    EXPECT_EQ(project->fileURL(), file);
    EXPECT_FALSE(project->dirty());

    // The target gets a dirty flag, a time of 0 and an undo step of its own, so that each thing
    // reading must reset starts out different from what is expected afterwards.
    ProjectModel e;
    e.setDirty(true);
    e.setTime(0);
    History& eh = History::of(e);
    eh.startHousekeeping();
    e.layers()[0]->setR0(99);
    // Turns the edit above into an undo step. Without a step here, the checks for empty stacks
    // after reading would pass even if reading cleared nothing.
    eh.housekeeping(false);
    ASSERT_TRUE(e.canUndo());
    ASSERT_TRUE(readProject(e, file, &error)) << error.toStdString();
    EXPECT_EQ(bytesOf(e), bytes1);
    // Reading moves the time to the end of the project, away from the 0 set above.
    EXPECT_EQ(e.time(), e.duration());
    EXPECT_EQ(e.fileURL(), file);
    EXPECT_FALSE(e.dirty());
    EXPECT_FALSE(e.canUndo());
    EXPECT_FALSE(e.canRedo());
    EXPECT_TRUE(eh.undoStack().empty());
    EXPECT_TRUE(eh.redoStack().empty());
    EXPECT_EQ(displayName(e), QStringLiteral("roundtrip"));
}

TEST_F(ProjectFilesTest, AnEditJustBeforeSavingNeverBecomesAStep) {
    History& h = History::of(*project);
    h.startHousekeeping();
    // With the timer stopped, housekeeping runs only where the test calls it, so the edit below is
    // surely still unrecorded when the file is written.
    h.houseTimer()->stop();
    project->layers()[0]->setR0(5);
    ASSERT_TRUE(writeProject(*project, path("quick.orvane")));
    // The first housekeeping after the edit. The write has already taken the edited state as the
    // history's starting point, so no difference is left to become a step or to make the project
    // dirty again.
    h.housekeeping(false);
    EXPECT_FALSE(project->canUndo());
    EXPECT_FALSE(project->dirty());
}

TEST_F(ProjectFilesTest, FailedWritesChangeNothingAndLeaveTheFileUntouched) {
    const QString file = path("keep.orvane");
    // Known content, so that a save which emptied or partly replaced the file before failing would
    // show.
    ASSERT_EQ(writeFileAtomically(file, "previous content", nullptr), WriteOutcome::done);
    project->setFileURL(file);
    project->setDirty(true);

    // A number that cannot be encoded.
    project->layers()[0]->setBaseValue(Param::phase, std::numeric_limits<double>::infinity());
    // The infinity is found while encoding, before the file is replaced, and the message names the
    // place of the value: layer 0, base values, phase.
    EXPECT_FALSE(ProjectFiles::save(*project, panels));
    EXPECT_EQ(contents(file), "previous content");
    ASSERT_TRUE(project->exportError());
    EXPECT_EQ(*project->exportError(),
              QStringLiteral("Could not save: the project holds a number that cannot be saved "
                             "(layers[0].base.phase: cannot encode a number that is not finite)"));
    EXPECT_TRUE(project->dirty());
    EXPECT_TRUE(panels.proposedNames.empty()) << "a project with a file saves without a panel";

    // A folder that cannot be made.
    project->layers()[0]->setBaseValue(Param::phase, 0);
    // Cleared so that the error checked below can only come from the second failure.
    project->setExportError(std::nullopt);
    // A plain file stands where the path needs a folder, so blocker/inside cannot be made,
    // whatever rights the user running the test has.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    panels.savePaths = {path("blocker/inside/x.orvane")};
    EXPECT_FALSE(ProjectFiles::saveAs(*project, panels));
    ASSERT_TRUE(project->exportError());
    EXPECT_TRUE(project->exportError()->startsWith(QStringLiteral("Could not save: ")));
    // Save As takes over the new path only once the write has succeeded; after a failure the
    // project still belongs to its old file.
    EXPECT_EQ(project->fileURL(), file);
    EXPECT_TRUE(project->dirty());
}

TEST_F(ProjectFilesTest, SaveAsProposesTheDisplayNameAndCancelChangesNothing) {
    ProjectModel p;
    EXPECT_FALSE(ProjectFiles::save(p, panels)); // untitled: a panel, cancelled
    ASSERT_EQ(panels.proposedNames.size(), 1u);
    EXPECT_EQ(panels.proposedNames[0], QStringLiteral("Untitled.orvane"));
    EXPECT_FALSE(p.fileURL());
    EXPECT_FALSE(p.exportError());

    // One path for one panel. The save below uses it up, the next save has a file and asks
    // nothing, and the Save As after that finds the queue empty, which counts as cancelled.
    panels.savePaths = {path("N.orvane")};
    EXPECT_TRUE(ProjectFiles::save(p, panels));
    EXPECT_EQ(p.fileURL(), path("N.orvane"));
    EXPECT_TRUE(ProjectFiles::save(p, panels));
    // One proposal from the cancelled save and one from the save that got a path; a third would
    // mean that saving to a known file had opened a panel.
    EXPECT_EQ(panels.proposedNames.size(), 2u) << "the second save needs no panel";
    // Save As asks even though the project has a file, and it proposes that file's name instead of
    // Untitled.
    EXPECT_FALSE(ProjectFiles::saveAs(p, panels));
    EXPECT_EQ(panels.proposedNames.back(), QStringLiteral("N.orvane"));
}

TEST_F(ProjectFilesTest, ConfirmDiscardAsksOnlyWhenDirty) {
    // result says whether the caller may go on and discard the project; written says whether it
    // was saved. They differ for Don't Save, which allows discarding but leaves the project dirty.
    struct Case {
        std::vector<SaveChoice> choices;
        std::vector<QString> savePaths;
        bool result;
        bool written;
    };
    // Choosing Save and then cancelling the panel must give false: nothing was written, so going
    // on would lose the changes.
    const Case cases[] = {
        {{SaveChoice::dontSave}, {}, true, false},
        {{SaveChoice::cancel}, {}, false, false},
        {{SaveChoice::save}, {}, false, false}, // save panel cancelled
        {{SaveChoice::save}, {QStringLiteral("saved.orvane")}, true, true},
    };
    for (const Case& c : cases) {
        ProjectModel p;
        ScriptedFilePanels scripted;
        // Still clean at this point, so the answer is true with no choice scripted.
        EXPECT_TRUE(ProjectFiles::confirmDiscard(p, scripted));
        EXPECT_TRUE(scripted.promptedNames.empty()) << "a clean project is never prompted";

        p.setDirty(true);
        scripted.choices = {c.choices.begin(), c.choices.end()};
        // The table holds bare names because the temporary folder is known only at run time.
        for (const QString& s : c.savePaths) scripted.savePaths.push_back(dir.filePath(s));
        EXPECT_EQ(ProjectFiles::confirmDiscard(p, scripted), c.result);
        EXPECT_EQ(scripted.promptedNames, std::vector<QString>{QStringLiteral("Untitled")});
        // Only a completed save clears the dirty flag, so a clean project stands for a written
        // one.
        EXPECT_EQ(!p.dirty(), c.written);
        // Lets the next case start without the file. Most cases write none, and the failed removal
        // is then ignored.
        QFile::remove(dir.filePath(QStringLiteral("saved.orvane")));
    }
}

TEST_F(ProjectFilesTest, OpenFailuresLeaveTheProjectAsItWas) {
    History& h = History::of(*project);
    h.startHousekeeping();
    h.houseTimer()->stop();
    // Leaves the project dirty and with one undo step, which the failed opens below must not lose.
    // The dirty flag is also what makes each open ask first.
    project->layers()[0]->setR0(3);
    h.housekeeping(false);
    const std::string before = bytesOf(*project);

    QFile bad(path("bad.orvane"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is not JSON");
    bad.close();
    // Three opens take three choices but only two paths: the third stops at the prompt, before a
    // panel could ask for a path.
    panels.choices = {SaveChoice::dontSave, SaveChoice::dontSave, SaveChoice::cancel};
    panels.openPaths = {path("bad.orvane"), path("missing.orvane")};
    ProjectFiles::open(*project, panels);
    ASSERT_TRUE(project->exportError());
    // Only the start is compared, since the rest is the JSON parser's own wording.
    EXPECT_TRUE(project->exportError()->startsWith(QStringLiteral("Could not open bad.orvane: not valid JSON: ")))
        << project->exportError()->toStdString();
    ProjectFiles::open(*project, panels);
    EXPECT_EQ(*project->exportError(), QStringLiteral("Could not open missing.orvane: the file does not exist"));
    ProjectFiles::open(*project, panels); // Cancel in the prompt: no panel at all
    // The two failed opens each showed a panel. A count of 3 would mean that Cancel in the prompt
    // was not respected.
    EXPECT_EQ(panels.openPanelsShown, 2);

    EXPECT_EQ(bytesOf(*project), before);
    EXPECT_TRUE(project->dirty());
    EXPECT_TRUE(project->canUndo());
    // Still the one step from the edit above: a failed open neither clears the history nor adds to
    // it.
    EXPECT_EQ(h.undoStack().size(), 1u);
}

TEST_F(ProjectFilesTest, TheReasonOfAHostileFileIsCutShort) {
    // Files that quote a huge piece of themselves into their decoding error: one number of
    // 5,000,000 digits, a key of a million characters, an identifier of a million.
    const std::string digits(5'000'000, '7');
    const std::string key(1'000'000, 'k');
    // The long piece sits at the top level, in a list, after a key, before a syntax error, as a
    // key and as an identifier, so that both parsing errors and errors about the decoded values
    // are covered.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"number", digits},
        {"number in a list", "[" + digits + "]"},
        {"number after a key", R"({"version":2,"duration":)" + digits + "}"},
        {"broken after a number", "{\"duration\":" + digits + "x}"},
        {"key", R"({"version":2,")" + key + R"(":1})"},
        {"identifier", R"({"version":2,"layers":[{"id":")" + key + R"("}]})"},
    };
    panels.choices = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path("hostile.orvane"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text.data(), static_cast<qint64>(c.text.size()));
        f.close();
        // A clean project is not asked about, so the empty list of choices is enough and the open
        // goes straight to the panel.
        project->setDirty(false);
        // Without this, a case that set no error would pass on the message of the case before it.
        project->setExportError(std::nullopt);
        panels.openPaths = {path("hostile.orvane")};
        ProjectFiles::open(*project, panels);
        ASSERT_TRUE(project->exportError());
        const QString& message = *project->exportError();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Could not open hostile.orvane: "))) << message.left(200).toStdString();
        // The bound holds for the whole message, with the file name and the opening words counted
        // in. The failure text prints 200 characters at most, so a broken limit does not flood the
        // log with millions.
        EXPECT_LE(message.size(), kMessageTextMax) << message.left(200).toStdString();
    }
}

TEST_F(ProjectFilesTest, OpenReadsTheChosenFile) {
    auto other = fullProject(sound.loader());
    ASSERT_TRUE(writeProject(*other, path("full.orvane")));
    panels.openPaths = {path("full.orvane")};
    ProjectFiles::open(*project, panels); // clean: no prompt
    EXPECT_TRUE(panels.promptedNames.empty());
    EXPECT_FALSE(project->exportError());
    EXPECT_EQ(bytesOf(*project), bytesOf(*other));
    // Opening puts the time at the project's duration, as in the round trip above.
    EXPECT_EQ(project->time(), 12.5);
    EXPECT_EQ(displayName(*project), QStringLiteral("full"));
}

TEST_F(ProjectFilesTest, NewProjectStartsFreshAndWritesTheSession) {
    History& h = History::of(*project);
    const QString session = path("session.json");
    h.setSessionPath(session);
    h.setSessionEnabled();
    // From here on the project gets a sound, an offset, a file, a dirty flag and a marker, so that
    // each reset checked after newProject has something to undo.
    project->setAudio(sound.loader()(QStringLiteral("/a.wav")).track);
    project->setAudioOffset(2);
    project->setFileURL(QStringLiteral("/x.orvane"));
    project->setDirty(true);
    project->addMarker(1);
    h.startHousekeeping();
    // Keeps the timer from running housekeeping, so what the session file holds below comes from
    // the calls made here.
    h.houseTimer()->stop();

    newProject(*project);
    EXPECT_EQ(project->duration(), 10);
    // The time starts at the end, equal to the duration of 10, as it does after opening a file.
    EXPECT_EQ(project->time(), 10);
    ASSERT_EQ(project->layers().size(), 1u);
    EXPECT_EQ(project->selectedID(), project->layers()[0]->id());
    EXPECT_TRUE(project->markers().empty());
    EXPECT_FALSE(project->audio());
    EXPECT_EQ(project->audioOffset(), 0);
    EXPECT_FALSE(project->fileURL());
    EXPECT_FALSE(project->dirty());
    EXPECT_FALSE(project->canUndo());
    EXPECT_TRUE(h.undoStack().empty());
    EXPECT_EQ(project->canvasW(), 1080);
    EXPECT_EQ(project->look(), ScreenLook::clean);

    // The test does not call saveSession: newProject itself has written the file, because the
    // session path was set and sessions were enabled.
    const auto s = readSessionFile(session);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_FALSE(s.value->filePath);
    EXPECT_FALSE(s.value->dirty);
    EXPECT_EQ(s.value->project.layers.size(), 1u);

    // Writing a file updates the session too.
    ASSERT_TRUE(writeProject(*project, path("after.orvane")));
    // The session follows the project to its new file, so restoring it would lead back to
    // after.orvane.
    EXPECT_EQ(readSessionFile(session).value->filePath, path("after.orvane"));
}

// Some editors start a UTF-8 text with a byte-order mark: such a project or session file
// reads as if it were not there.
TEST_F(ProjectFilesTest, AByteOrderMarkBeforeTheTextIsSkipped) {
    auto other = fullProject(sound.loader());
    const QByteArray bom("\xEF\xBB\xBF");
    const QString file = path("bom.orvane");
    ASSERT_EQ(writeFileAtomically(file, bom + QByteArray::fromStdString(bytesOf(*other)), nullptr), WriteOutcome::done);
    QString error;
    ASSERT_TRUE(readProject(*project, file, &error)) << error.toStdString();
    EXPECT_EQ(bytesOf(*project), bytesOf(*other));

    const QString session = path("bom-session.json");
    History& h = History::of(*other);
    ASSERT_TRUE(h.saveSession(session));
    // The old content is read in full to build the argument before the write replaces the file, so
    // reading and writing the same path in one statement is sound.
    ASSERT_EQ(writeFileAtomically(session, bom + contents(session), nullptr), WriteOutcome::done);
    ProjectModel restored;
    History::of(restored).setSoundLoader(sound.loader());
    EXPECT_TRUE(History::of(restored).restoreSession(session));
    EXPECT_EQ(bytesOf(restored), bytesOf(*other));

    // Only at the very start, and only the UTF-8 mark.
    EXPECT_FALSE(decodeProject(" \xEF\xBB\xBF{}").ok());
    // These two bytes are the little-endian UTF-16 mark, which is refused instead of being
    // skipped.
    EXPECT_FALSE(decodeProject("\xFF\xFE{}").ok());
    // Only one: a second mark is where the text goes wrong, and the refusal says so.
    const auto twice = decodeProject("\xEF\xBB\xBF\xEF\xBB\xBF{}");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error, "not valid JSON: parse error at line 1, column 1: a byte-order mark before the value");
}

// Opening takes the undo history's starting point from the file's own text of each layer
// written canonically, and writes the others again: whatever the file's layout, the
// history starts from exactly the project's canonical encoding.
TEST_F(ProjectFilesTest, OpeningStartsTheHistoryFromTheCanonicalEncoding) {
    auto source = fullProject(sound.loader());
    source->layers()[1]->setPathPoints({{0.5, 0.25}, {-1, 2}});
    const std::string canonical = bytesOf(*source);
    // The identifier as the canonical text spells it, used below to find it there and replace it
    // with its lower-case form.
    const std::string firstId = QString::fromStdString(uuidToText(source->layers()[0]->id())).toStdString();
    // Each variant changes the text of the first layer (or all of the text) without
    // changing what it holds, or changes what applying it makes.
    const auto changed = [&](const std::string& from, const std::string& to) {
        // Each call starts from a new copy of the canonical text, so a variant holds just its own
        // change. Only the first match is replaced.
        std::string text = canonical;
        const std::size_t at = text.find(from);
        // An ASSERT cannot be used in a lambda that returns a value, so the check reports the
        // missing fragment and the condition below keeps replace from throwing on npos. A missing
        // fragment must fail, or the variant would silently test the unchanged text.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    struct Variant {
        const char* name;
        std::string text;
    };
    // Some variants keep the meaning and change only the spelling: 375e-2 is 3.75, and -1.0 is -1.
    // Others change what is read: the escape for A turns the start of the name into AMoir. All
    // must open without an error.
    const Variant variants[] = {
        {"as written", canonical},
        {"with a byte-order mark", "\xEF\xBB\xBF" + canonical},
        {"compact", encodeJson(JsonValue::parse(canonical), JsonStyle::compact).text},
        {"an identifier in lower case", changed(firstId, QString::fromStdString(firstId).toLower().toStdString())},
        {"a number not in its shortest form", changed("\"spin\" : -1", "\"spin\" : -1.0")},
        {"a number with an exponent", changed("\"clipEnd\" : 3.75", "\"clipEnd\" : 375e-2")},
        {"negative zero", changed("\"posX\" : 0", "\"posX\" : -0")},
        {"a key no layer has", changed("\"visible\" : false", "\"visible\" : false,\n      \"future\" : 1")},
        {"a base value missing", changed("        \"freq\" : 6.97,\n", "")},
        {"an empty track", changed("        \"rotation\" : [", "        \"posY\" : [],\n        \"rotation\" : [")},
        {"a colour among the base values", changed("        \"cometLen\"", "        \"colorA\" : 5,\n        \"cometLen\"")},
        {"a path entry of three numbers", changed("[0.1, 0.2]", "[0.1, 0.2, 0.3]")},
        {"keys out of order", changed("\"pathClosed\" : false,\n      \"pathSmooth\" : false",
                                      "\"pathSmooth\" : false,\n      \"pathClosed\" : false")},
        {"one more space", changed("\"comet\" : true", "\"comet\" :  true")},
        {"a tab", changed("      \"comet\"", "\t\"comet\"")},
        {"carriage returns", changed(",\n      \"comet\"", ",\r\n      \"comet\"")},
        {"a point on two lines", changed("[0.1, 0.2]", "[\n          0.1,\n          0.2\n        ]")},
        {"an escaped slash", changed("\"name\" : \"Moir", "\"name\" : \"\\/Moir")},
        {"an escape that is not needed", changed("\"name\" : \"Moir", "\"name\" : \"\\u0041Moir")},
        {"an upper-case escape", changed("\"name\" : \"Moir", "\"name\" : \"\\u001FMoir")},
        {"a name that starts with a byte-order mark", changed("\"name\" : \"Moir", "\"name\" : \"\xEF\xBB\xBFMoir")},
        {"a name with noncharacters", changed("\"name\" : \"Moir", "\"name\" : \"\xEF\xBF\xBF\xEF\xBF\xBE\xF4\x8F\xBF\xBFMoir")},
        {"a null optional key", changed("\"ease\" : \"easeIn\",", "\"bez\" : null,\n            \"ease\" : \"easeIn\",")},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const QString file = path("variant.orvane");
        ASSERT_EQ(writeFileAtomically(file, QByteArray::fromStdString(v.text), nullptr), WriteOutcome::done);
        // A new project each time, so neither its contents nor its history can come from the
        // variant before.
        ProjectModel opened;
        History& h = History::of(opened);
        h.setSoundLoader(sound.loader());
        QString error;
        ASSERT_TRUE(readProject(opened, file, &error)) << error.toStdString();
        // The expected text comes from the project as opened, not from canonical, because some
        // variants really change the contents.
        const std::string now = bytesOf(opened);
        // If a layer's text were taken from the file although its spelling differs from the
        // canonical one, the starting text would differ from a new encoding here.
        EXPECT_TRUE(*h.committedText() == now);
        EXPECT_EQ(h.committedText()->size(), now.size());
        // The history goes on from there like any other.
        opened.layers()[0]->setR0(77);
        h.housekeeping(false);
        // Undoing the only step goes back to the starting text, so this also shows that the text
        // can be applied and gives the same project again. Reading alone set that starting point;
        // startHousekeeping is not called here.
        h.undo();
        EXPECT_EQ(bytesOf(opened), now);
    }
}

// A text that starts with U+FEFF holds that character like any other: a layer's or a
// band's name, the sound's path, a card's key and the session's file path come back from
// the file exactly as they were written (a decoder that takes it for a byte-order mark
// dropped it), and the file saved again is the same file.
TEST_F(ProjectFilesTest, TextsThatStartWithU_FEFFKeepIt) {
    const QString mark = QStringLiteral("\uFEFF");
    project->layers()[0]->setName(mark + QStringLiteral("Spiral"));
    std::vector<AudioBand> bands = project->bands();
    // Added at the end, so that back() finds this band after reading.
    bands.push_back(AudioBand{QUuid::createUuid(), mark + QStringLiteral("Air"), 8000, 16000, 1, 0, 0.01, 0.5});
    project->setBands(bands);
    project->setAudio(sound.loader()(mark + QStringLiteral("/music/a.wav")).track);
    project->setNodePosition(mark + QStringLiteral("sound"), Point{1, 2});
    const QString file = path("\xEF\xBB\xBFmarked.orvane");
    ASSERT_TRUE(writeProject(*project, file));

    ProjectModel opened;
    History& history = History::of(opened);
    history.setSoundLoader(sound.loader());
    QString error;
    ASSERT_TRUE(readProject(opened, file, &error)) << error.toStdString();
    EXPECT_EQ(opened.layers()[0]->name(), mark + QStringLiteral("Spiral"));
    EXPECT_EQ(opened.bands().back().name, mark + QStringLiteral("Air"));
    ASSERT_TRUE(opened.audio());
    EXPECT_EQ(opened.audio()->path, mark + QStringLiteral("/music/a.wav"));
    // The mark is part of the key, so a card stored without it would not be found and the count
    // would be 0.
    EXPECT_EQ(opened.nodePositions().count(mark + QStringLiteral("sound")), 1u);
    // Compares the whole file, so a mark lost in a text that is not checked one by one above would
    // show as well.
    EXPECT_EQ(bytesOf(opened), contents(file).toStdString());
    EXPECT_TRUE(*history.committedText() == bytesOf(opened));

    const QString session = path("session.json");
    ASSERT_TRUE(history.saveSession(session));
    ProjectModel restored;
    // The restored project has a history of its own, which needs its own loader to bring back the
    // sound.
    History::of(restored).setSoundLoader(sound.loader());
    ASSERT_TRUE(History::of(restored).restoreSession(session));
    EXPECT_EQ(restored.fileURL(), std::optional<QString>(file));
    // Both trips are covered by now: through the project file into opened, and from there through
    // the session file into restored.
    EXPECT_EQ(bytesOf(restored), bytesOf(opened));
}
