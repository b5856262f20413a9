// The history encodes only what changed and keeps steps as shared pieces: its stacks, its
// committed state and the session it writes must be byte for byte those of a history that
// encodes the whole project at every tick, over every kind of edit and any mix of undo
// and redo.
#include "DocTestUtil.h"

#include "document/Document.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <set>

using namespace orvane;
using namespace orvane::testing;

namespace {

// What the history holds when every step encodes the whole project from scratch: the
// housekeeping, undo and redo rules applied to full encodings.
class FullEncodingHistory {
public:
    std::deque<std::string> undo;
    std::deque<std::string> redo;
    std::optional<std::string> committed;

    void start(ProjectModel& project) {
        project_ = &project;
        committed = bytesOf(project);
    }

    void housekeeping() {
        const std::string bytes = bytesOf(*project_);
        if (bytes.empty() || !committed) return;
        if (committed->empty()) {
            committed = bytes;
        } else if (*committed != bytes) {
            if (undo.size() >= History::kMaxUndoSteps) undo.pop_front();
            undo.push_back(*committed);
            redo.clear();
            committed = bytes;
        }
    }

    // Runs the history's undo (or redo) and follows it: the pending change first becomes
    // a step, then the newest entry is applied and what the project then holds is
    // committed. Returns the entry, or none when there was nothing to go to.
    std::optional<std::string> step(History& history, bool forward) {
        housekeeping();
        auto& from = forward ? redo : undo;
        auto& to = forward ? undo : redo;
        forward ? history.redo() : history.undo();
        if (from.empty()) return std::nullopt;
        std::string entry = from.back();
        from.pop_back();
        if (committed) to.push_back(*committed);
        const std::string fresh = bytesOf(*project_);
        committed = fresh.empty() ? entry : fresh;
        return entry;
    }

private:
    ProjectModel* project_ = nullptr;
};

class IncrementalHistory : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = fullProject(sound.loader());
        p->addLayer();
        p->addLayer();
        begin(std::move(p));
    }

    // Starts the history of `p` (already started when a file was opened into it) and the
    // full-encoding history beside it.
    void begin(std::unique_ptr<ProjectModel> p) {
        full = FullEncodingHistory();
        project = std::move(p);
        history = &History::of(*project);
        history->setSoundLoader(sound.loader());
        history->setClock([this] { return clock; });
        // Ticks run only when the test calls them.
        if (!history->committedText()) {
            history->startHousekeeping();
            history->houseTimer()->stop();
        }
        full.start(*project);
        expectSame("start");
    }

    LayerModel& layer(std::size_t i) { return *project->layers()[i % project->layers().size()]; }

    void tick() {
        full.housekeeping();
        history->housekeeping(false);
    }

    // The history holds exactly what the full-encoding history holds, and its encoding
    // of the project now is the full encoding.
    void expectSame(const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(history->undoStack().size(), full.undo.size());
        ASSERT_EQ(history->redoStack().size(), full.redo.size());
        for (std::size_t i = 0; i < full.undo.size(); ++i) EXPECT_TRUE(history->undoStack()[i] == full.undo[i]) << i;
        for (std::size_t i = 0; i < full.redo.size(); ++i) EXPECT_TRUE(history->redoStack()[i] == full.redo[i]) << i;
        EXPECT_TRUE(history->committed() == full.committed);
        const std::string now = bytesOf(*project);
        EXPECT_TRUE(history->currentText() == now);
        EXPECT_EQ(history->currentText().size(), now.size());
    }

    void undoOrRedo(bool forward, const std::string& when) {
        const auto entry = full.step(*history, forward);
        // Applying a step leaves the project as decoding its text would.
        if (entry && !entry->empty()) {
            EXPECT_EQ(bytesOf(*project), bytesOf(*projectFrom(*entry, sound.loader()))) << when;
        }
        expectSame(when);
    }

    // Every kind of edit, one step each, then back through every step and forward again.
    void everyEditBackAndForth();

    FakeSoundLoader sound;
    std::unique_ptr<ProjectModel> project;
    History* history = nullptr;
    FullEncodingHistory full;
    double clock = 100;
    QTemporaryDir dir;
};

using Edit = std::function<void(ProjectModel&)>;

struct EditKind {
    const char* name;
    Edit edit;
};

Keyframe keyAt(double t, double v) { return Keyframe{QUuid::createUuid(), t, v, Ease::linear, std::nullopt, std::nullopt}; }

// Every kind of field the encoding holds, edited through the model's own operations.
std::vector<EditKind> editKinds(const FakeSoundLoader& sound) {
    const auto first = [](ProjectModel& p) -> LayerModel& { return *p.layers()[0]; };
    const auto second = [](ProjectModel& p) -> LayerModel& { return *p.layers()[1]; };
    return {
        {"layer base value", [=](ProjectModel& p) { second(p).setR0(second(p).R0() + 1.5); }},
        {"base colour", [=](ProjectModel& p) { second(p).setColorB(RGBA{0.25, 0.5, 0.125, 1}); }},
        {"key added", [=](ProjectModel& p) { second(p).addKey(Param::posX, 2.5); }},
        {"key moved", [=](ProjectModel& p) {
             if (const KeyTrack* keys = first(p).track(Param::R0)) first(p).moveKey(Param::R0, keys->front().id, 0.75);
             else first(p).addKey(Param::R0, 1);
         }},
        {"key ease and handles", [=](ProjectModel& p) {
             const double h[] = {0.2, 0.9, 0.4, -0.5};
             if (const KeyTrack* keys = first(p).track(Param::R0)) first(p).setHandles(Param::R0, keys->back().id, h);
             else first(p).addKey(Param::R0, 2);
         }},
        {"colour key", [=](ProjectModel& p) { first(p).setColor(Param::colorA, RGBA{0, 1, 0, 1}, 2); }},
        {"key removed", [=](ProjectModel& p) {
             const KeyTrack* keys = second(p).track(Param::posX);
             if (keys) second(p).removeKey(Param::posX, keys->front().id, 0);
         }},
        {"loop mode", [=](ProjectModel& p) { first(p).setLoopMode(Param::colorA, LoopMode::loop); }},
        {"loop mode removed", [=](ProjectModel& p) { first(p).removeLoopMode(Param::R0); }},
        {"path points", [=](ProjectModel& p) { second(p).setPathPoints({{0.5, -0.25}, {1e-300, 7}, {-3, 0.1}}); }},
        {"name with escapes", [=](ProjectModel& p) { second(p).setName(QStringLiteral("a\"b\\c\n\t\u00E9\U0001F600")); }},
        {"flags and kinds", [=](ProjectModel& p) {
             LayerModel& l = second(p);
             l.setVisible(!l.visible());
             l.setMode(LayerMode::stamp);
             l.setGuideType(GuideType::polygon);
             l.setColorMode(ColorMode::radial);
             l.setClipEase(Ease::easeOut);
             l.setDecayType(DecayType::linear);
         }},
        {"clip times", [=](ProjectModel& p) {
             second(p).setClipStart(0.25);
             second(p).setOutEnd(9.5);
         }},
        {"band", [=](ProjectModel& p) {
             AudioBand b = p.bands()[1];
             b.gain = 2.75;
             p.updateBand(b);
         }},
        {"band added", [=](ProjectModel& p) {
             auto bands = p.bands();
             bands.push_back(AudioBand::presets()[2]);
             p.setBands(bands);
         }},
        {"link", [=](ProjectModel& p) {
             p.appendLink(AudioLink{QUuid::createUuid(), p.bands()[0].id, p.layers()[1]->id(), "posY", -0.5});
         }},
        {"link changed", [=](ProjectModel& p) {
             if (p.links().empty()) return;
             AudioLink l = p.links()[0];
             l.amount += 12;
             p.updateLink(l);
         }},
        {"marker added", [=](ProjectModel& p) { p.addMarker(7.25); }},
        {"marker moved", [=](ProjectModel& p) {
             if (!p.markers().empty()) p.setMarkerTime(p.markers()[0].id, p.markers()[0].time + 0.5);
         }},
        {"marker removed", [=](ProjectModel& p) {
             if (!p.markers().empty()) p.removeMarker(p.markers().back().id);
         }},
        {"look", [=](ProjectModel& p) {
             ScreenLook l = p.look();
             l.grain = 0.375;
             l.tint = PhosphorTint::green;
             p.setLook(l);
         }},
        // Each of the project's own fields alone, so each notification is seen to count.
        {"duration", [=](ProjectModel& p) { p.setDuration(p.duration() + 1); }},
        {"loop", [=](ProjectModel& p) { p.setLoop(!p.loop()); }},
        {"canvas width", [=](ProjectModel& p) { p.setCanvas(p.canvasW() == 1920 ? 1280 : 1920, p.canvasH()); }},
        {"canvas height", [=](ProjectModel& p) { p.setCanvas(p.canvasW(), p.canvasH() == 1080 ? 720 : 1080); }},
        {"frame rate", [=](ProjectModel& p) { p.setFPS(p.fps() == 24 ? 30 : 24); }},
        {"export scale", [=](ProjectModel& p) { p.setExportScale(p.exportScale() + 0.5); }},
        {"movie codec", [=](ProjectModel& p) {
             p.setExportCodec(p.exportCodec() == VideoCodec::prores ? VideoCodec::h264 : VideoCodec::prores);
         }},
        {"background", [=](ProjectModel& p) { p.setBackground(RGBA{1, 1, 1, p.background().a / 2}); }},
        {"node position", [=](ProjectModel& p) { p.setNodePosition(QStringLiteral("screen"), Point{-1, 2.5}); }},
        {"sound", [=](ProjectModel& p) { p.setAudio(sound.loader()(QStringLiteral("/music/other.wav")).track); }},
        {"sound offset", [=](ProjectModel& p) { p.setAudioOffset(p.audioOffset() + 1.25); }},
        {"sound removed", [=](ProjectModel& p) { p.setAudio(nullptr); }},
        {"layer added", [=](ProjectModel& p) { p.addLayer(); }},
        {"layer removed", [=](ProjectModel& p) {
             if (p.layers().size() < 3) return;
             p.setSelectedID(p.layers()[1]->id());
             p.removeSelected();
         }},
        {"layers reordered", [=](ProjectModel& p) {
             auto layers = p.layers();
             std::reverse(layers.begin(), layers.end());
             p.setLayers(layers);
         }},
        {"same layers set again (no step)", [=](ProjectModel& p) { p.setLayers(p.layers()); }},
        {"a layer replaced by an equal copy (no step)", [=](ProjectModel& p) {
             auto layers = p.layers();
             layers[0] = makeLayer(snapshotLayer(*layers[0]));
             p.setLayers(layers);
         }},
        {"changed and changed back before the tick (no step)", [=](ProjectModel& p) {
             const double r0 = first(p).R0();
             first(p).setR0(r0 + 9);
             first(p).setR0(r0);
         }},
        {"negative zero (no step)", [=](ProjectModel& p) {
             first(p).setBaseValue(Param::posX, 0);
             first(p).setBaseValue(Param::posX, -0.0);
         }},
        {"an empty track", [=](ProjectModel& p) { second(p).setTrack(Param::posY, {}); }},
        {"a colour in the base values", [=](ProjectModel& p) { second(p).setBaseValue(Param::colorA, 5); }},
        {"a track out of order", [=](ProjectModel& p) { second(p).setTrack(Param::scale, {keyAt(3, 1), keyAt(1, 2)}); }},
        {"a value that cannot be encoded (no step)", [=](ProjectModel& p) {
             second(p).setBaseValue(Param::phase, std::numeric_limits<double>::quiet_NaN());
         }},
        {"and encodable again", [=](ProjectModel& p) { second(p).setBaseValue(Param::phase, 0.5); }},
    };
}

} // namespace

void IncrementalHistory::everyEditBackAndForth() {
    const auto kinds = editKinds(sound);
    for (const EditKind& kind : kinds) {
        kind.edit(*project);
        tick();
        expectSame(kind.name);
    }
    for (std::size_t i = 0; i < kinds.size(); ++i) undoOrRedo(false, std::string("undo ") + kinds[kinds.size() - 1 - i].name);
    for (const EditKind& kind : kinds) undoOrRedo(true, std::string("redo ") + kind.name);
}

TEST_F(IncrementalHistory, EveryKindOfEditGivesTheStepsOfAFullEncoding) { everyEditBackAndForth(); }

// Opening a file starts the history from the file's own text of its layers (where it is
// canonical); the steps that follow are still those of a full encoding, whichever way the
// file was laid out.
TEST_F(IncrementalHistory, AfterOpeningAFileTheStepsAreThoseOfAFullEncoding) {
    const QString file = dir.filePath(QStringLiteral("opened.orvane"));
    const std::string canonical = bytesOf(*project);
    const std::pair<const char*, std::string> layouts[] = {
        {"canonical", canonical},
        {"compact", encodeJson(JsonValue::parse(canonical), JsonStyle::compact).text},
    };
    for (const auto& [layout, text] : layouts) {
        SCOPED_TRACE(layout);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.data(), static_cast<qint64>(text.size()));
        out.close();
        auto opened = std::make_unique<ProjectModel>();
        History::of(*opened).setSoundLoader(sound.loader());
        QString error;
        ASSERT_TRUE(readProject(*opened, file, &error)) << error.toStdString();
        begin(std::move(opened));
        everyEditBackAndForth();
    }
}

TEST_F(IncrementalHistory, EditsBeforeUndoAndRedoAndAnyMixOfThem) {
    const auto kinds = editKinds(sound);
    std::mt19937 rng(31);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int op = 0; op < 400; ++op) {
        const std::size_t what = pick(10);
        std::string when = std::to_string(op) + ": ";
        if (what < 5) {
            const EditKind& kind = kinds[pick(kinds.size())];
            kind.edit(*project);
            when += kind.name;
            // Sometimes the edit is still pending when undo or redo comes.
            if (what < 4) tick();
            expectSame(when);
        } else {
            undoOrRedo(what >= 8, when + (what >= 8 ? "redo" : "undo"));
        }
    }
}

TEST_F(IncrementalHistory, TheSessionIsTheFullEncodingsSession) {
    history->setSessionPath(dir.filePath(QStringLiteral("session.json")));
    const auto writtenIs = [&](const std::string& when) {
        SCOPED_TRACE(when);
        const QString file = dir.filePath(QStringLiteral("s.json"));
        ASSERT_TRUE(history->saveSession(file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const SessionData s{snapshotProject(*project), project->fileURL(), project->dirty(), project->time()};
        EXPECT_EQ(f.readAll().toStdString(), encodeSession(s).text);
    };
    writtenIs("start");
    project->setFileURL(QStringLiteral("/home/me/\u201Cquoted\u201D \"a\".orvane"));
    project->setTime(3.5);
    project->setDirty(true);
    for (const EditKind& kind : editKinds(sound)) {
        kind.edit(*project);
        if (kind.name == std::string("a value that cannot be encoded (no step)")) continue;
        writtenIs(kind.name);
    }
    history->undo();
    writtenIs("after an undo");
    // Undo and redo make every layer anew; the session written after each (its layers'
    // compact texts kept from the layers that went, where their pieces are the same) is
    // still the full encoding's.
    history->redo();
    writtenIs("after a redo");
    for (int i = 0; i < 3; ++i) history->undo();
    writtenIs("after three more undos");
    history->redo();
    writtenIs("after another redo");
}

// Names of every form, short and far longer than the runs a session's text copies (spaces
// inside them, quotes, a backslash before the closing quote, other scripts, pairs of UTF-16
// units at every place), opened from a file that writes them canonically or with escapes
// the writer does not use: the history, the session and a save of the opened project all
// hold the bytes of a full encoding.
TEST_F(IncrementalHistory, NamesOfEveryFormAndLengthOpenSaveAndGoToTheSessionAsAFullEncoding) {
    const auto repeated = [](const QString& piece, qsizetype times) {
        QString out;
        out.reserve(piece.size() * times);
        for (qsizetype i = 0; i < times; ++i) out += piece;
        return out;
    };
    const QString names[] = {
        QStringLiteral("Spiral"),
        QString(300'000, QLatin1Char('n')),
        QStringLiteral("x") + QString(200'000, QLatin1Char(' ')) + QStringLiteral(" y"),
        repeated(QStringLiteral("\"\\ \n"), 30'000) + QStringLiteral("\\"),
        QStringLiteral("a") + repeated(QStringLiteral("\U0001F600"), 70'000),
        repeated(QStringLiteral("\u00E9\u4E2D"), 50'000),
    };
    auto source = fullProject(sound.loader());
    while (source->layers().size() < std::size(names)) source->addLayer();
    for (std::size_t i = 0; i < std::size(names); ++i) source->layers()[i]->setName(names[i]);
    const std::string canonical = bytesOf(*source);
    // The short name written with an escape where the writer writes the letter itself.
    std::string escaped = canonical;
    const std::string plainName = "\"name\" : \"Spiral\"";
    ASSERT_NE(escaped.find(plainName), std::string::npos);
    escaped.replace(escaped.find(plainName), plainName.size(), "\"name\" : \"Spir\\u0061l\"");
    // The text before the long names and after them as the writer does not write it: an
    // identifier in lower case, a number with a fraction of nothing.
    std::string around = canonical;
    for (std::size_t i = 1; i < std::size(names); ++i) {
        const std::string id = source->layers()[i]->id().toString(QUuid::WithoutBraces).toUpper().toStdString();
        const std::size_t at = around.find("\"id\" : \"" + id);
        ASSERT_NE(at, std::string::npos);
        around.replace(at, 8 + id.size(), "\"id\" : \"" + QString::fromStdString(id).toLower().toStdString());
    }
    std::string after = canonical;
    for (std::size_t at = 0; (at = after.find("\"outEnd\" : 9,", at)) != std::string::npos;)
        after.replace(at, 12, "\"outEnd\" : 9.0");

    const QString file = dir.filePath(QStringLiteral("names.orvane"));
    for (const auto& [layout, text] : {std::pair{"canonical", canonical}, std::pair{"escaped", escaped},
                                       std::pair{"identifiers in lower case", around},
                                       std::pair{"numbers with fractions", after}}) {
        SCOPED_TRACE(layout);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
        out.close();
        ProjectModel opened;
        History& h = History::of(opened);
        h.setSoundLoader(sound.loader());
        QString error;
        ASSERT_TRUE(readProject(opened, file, &error)) << error.toStdString();
        ASSERT_EQ(opened.layers().size(), std::size(names));
        for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_TRUE(opened.layers()[i]->name() == names[i]) << i;
        const std::string full = bytesOf(opened);
        EXPECT_EQ(full, canonical);
        EXPECT_TRUE(h.committed() == full);

        const QString session = dir.filePath(QStringLiteral("names-session.json"));
        ASSERT_TRUE(h.saveSession(session));
        QFile s(session);
        ASSERT_TRUE(s.open(QIODevice::ReadOnly));
        const SessionData record{snapshotProject(opened), opened.fileURL(), opened.dirty(), opened.time()};
        EXPECT_TRUE(s.readAll().toStdString() == encodeSession(record).text);

        const QString saved = dir.filePath(QStringLiteral("names-saved.orvane"));
        ASSERT_TRUE(writeProject(opened, saved, &error)) << error.toStdString();
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().toStdString() == full);
    }
}

// Steps share the pieces of what they did not change: 200 steps of one-layer edits hold
// 200 new layer texts, not 200 projects.
TEST_F(IncrementalHistory, StepsShareWhatTheyDidNotChange) {
    for (int i = 0; i < 200; ++i) {
        layer(static_cast<std::size_t>(i)).setR0(100 + i);
        tick();
    }
    std::set<const LayerPiece*> layers;
    std::set<const FieldsPiece*> fields;
    for (const ProjectText& step : history->undoStack()) {
        for (const LayerPiecePtr& l : step.layers()) layers.insert(l.get());
        fields.insert(step.fields().get());
    }
    EXPECT_EQ(fields.size(), 1u);
    EXPECT_LE(layers.size(), project->layers().size() + 200);
    expectSame("after 200 steps");

    // Nothing changed: the tick hands back the committed encoding itself.
    const ProjectText before = *history->committedText();
    tick();
    EXPECT_EQ(history->currentText().layers(), before.layers());
}

// With nothing to commit and no session write pending, the timer rests, so an idle
// window does no work at all; the next change wakes it and becomes a step as before.
TEST(HousekeepingTimer, RestsWhileNothingIsPendingAndWakesOnAChange) {
    auto project = ProjectModel::demo();
    History& history = History::of(*project);
    bool held = false;
    history.setMouseProbe([&] { return held; });
    history.startHousekeeping();
    EXPECT_TRUE(history.houseTimer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !history.houseTimer()->isActive(); }, 5000)) << "rests when idle";

    // A change that is not encoded (the playhead) does not wake it.
    project->setTime(1.5);
    EXPECT_FALSE(history.houseTimer()->isActive());

    // A held button keeps it ticking until the change can be committed.
    held = true;
    project->layers()[0]->setR0(33);
    EXPECT_TRUE(QTest::qWaitFor([&] { return history.houseTimer()->isActive(); }, 5000)) << "a change wakes it";
    // Three ticks with the button held commit nothing and leave the timer running (the spy
    // hears each tick after the history has acted on it).
    QSignalSpy ticks(history.houseTimer(), &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, 10000));
    EXPECT_FALSE(project->canUndo());
    EXPECT_TRUE(history.houseTimer()->isActive());
    held = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return project->canUndo(); }, 5000));
    EXPECT_EQ(history.undoStack().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !history.houseTimer()->isActive(); }, 5000)) << "rests again";
    EXPECT_FALSE(history.needsAutosave());

    // Undo wakes it too (a session write is pending), and it rests once that is done.
    history.undo();
    EXPECT_TRUE(history.needsAutosave());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !history.needsAutosave() && !history.houseTimer()->isActive(); }, 5000));
    EXPECT_EQ(project->layers()[0]->R0(), ProjectModel::demo()->layers()[0]->R0());
}

// Undo and redo apply a step as opening it would: every layer is a new object (views
// follow layers by id), the selections stay where they still resolve and fall back where
// they do not, playback stops, path editing ends, the playhead stays inside the project,
// and what no step holds is left alone.
TEST_F(IncrementalHistory, UndoAndRedoMakeNewLayersAndKeepSelectionsWhereTheyResolve) {
    const auto objects = [&] {
        std::set<const LayerModel*> out;
        for (const LayerPtr& l : project->layers()) out.insert(l.get());
        return out;
    };
    const auto allNew = [&](const std::set<const LayerModel*>& before) {
        for (const LayerPtr& l : project->layers())
            if (before.count(l.get())) return false;
        return true;
    };
    const QUuid keptLayer = layer(1).id();
    const QUuid keptKey = project->layers()[0]->track(Param::R0)->front().id;
    const QUuid keptLink = project->links()[0].id;
    const QUuid firstLayer = project->layers()[0]->id();
    const double shortDuration = project->duration();

    // One step that adds a layer, a key and a link and makes the project longer.
    project->addLayer();
    const QUuid addedLayer = project->layers().back()->id();
    const QUuid addedKey = project->layers()[0]->addKey(Param::posX, 1);
    const QUuid addedLink = QUuid::createUuid();
    project->appendLink(AudioLink{addedLink, project->bands()[0].id, std::nullopt, "grain", 1});
    project->setDuration(shortDuration + 10);
    tick();

    // What the user and the views hold that no step stores.
    project->setTimelineZoom(4);
    project->setPanelMode(PanelMode::curves);
    project->setGraphParam(Param::scale);
    project->copyKeys(*project->layers()[0], Param::R0);
    const auto clipboard = project->keyClipboard();
    project->setFileURL(QStringLiteral("/projects/kept.orvane"));

    struct Case {
        const char* name;
        bool forward;
        QUuid layer;
        KeyRef key;
        QUuid link;
        double time;
        // After applying:
        QUuid expectLayer;
        std::optional<KeyRef> expectKey;
        std::optional<QUuid> expectLink;
        double expectTime;
    };
    const KeyRef keptKeyRef{firstLayer, Param::R0, keptKey};
    const KeyRef addedKeyRef{firstLayer, Param::posX, addedKey};
    const Case cases[] = {
        {"undo: what the step lacks falls back", false, addedLayer, addedKeyRef, addedLink, shortDuration + 5, firstLayer,
         std::nullopt, std::nullopt, shortDuration},
        {"redo: what both hold stays", true, keptLayer, keptKeyRef, keptLink, 2.5, keptLayer, keptKeyRef, keptLink, 2.5},
        {"undo: what both hold stays", false, keptLayer, keptKeyRef, keptLink, 1.25, keptLayer, keptKeyRef, keptLink, 1.25},
        {"redo: what the step adds can be selected after it", true, keptLayer, keptKeyRef, keptLink, 0, keptLayer,
         keptKeyRef, keptLink, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project->setSelectedID(c.layer);
        project->setSelectedKey(c.key);
        project->setSelectedLinkID(c.link);
        project->setTime(c.time);
        project->setIsPlaying(true);
        project->setPathEditing(true);
        const auto before = objects();
        undoOrRedo(c.forward, c.name);
        EXPECT_TRUE(allNew(before)) << "every layer is a new object";
        EXPECT_EQ(project->selectedID(), std::optional<QUuid>(c.expectLayer));
        EXPECT_EQ(project->selectedKey(), c.expectKey);
        EXPECT_EQ(project->selectedLinkID(), c.expectLink);
        EXPECT_EQ(project->time(), c.expectTime);
        EXPECT_FALSE(project->isPlaying());
        EXPECT_FALSE(project->pathEditing());
        EXPECT_EQ(project->timelineZoom(), 4);
        EXPECT_EQ(project->panelMode(), PanelMode::curves);
        EXPECT_EQ(project->graphParam(), std::optional<Param>(Param::scale));
        EXPECT_EQ(project->keyClipboard(), clipboard);
        EXPECT_EQ(project->fileURL(), std::optional<QString>(QStringLiteral("/projects/kept.orvane")));
    }
    // The last redo brought the added layer, key and link back: they can be selected.
    EXPECT_NE(project->layer(addedLayer), nullptr);
    project->setSelectedKey(addedKeyRef);
    EXPECT_TRUE(project->pickedKey());
}
