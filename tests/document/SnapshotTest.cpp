// Snapshot and apply: byte-exact round trips, the defaults of older files, selections,
// the playhead, the sound reload rule, and a property over random projects.
#include "DocTestUtil.h"

#include "document/Document.h"
#include "document/Snapshot.h"
#include "model/Presets.h"
#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <random>
#include <set>

using namespace orvane;
using namespace orvane::testing;

// Takes projects from live model to record to bytes and back, and checks that nothing is lost or
// invented on the way. snapshotProject reads a ProjectModel into a ProjectData record, and
// applyProject writes such a record into a model, new or already in use. Tests of apply take a
// snapshot, alter the record where the case needs it, apply it and read the model's getters. The
// sound loader is passed in, so a fake one can count its calls and fail on demand. Comparing bytes
// covers whole projects at once.
TEST(Snapshot, DemoAndFullProjectsRoundTripByteForByte) {
    FakeSoundLoader sound;
    std::vector<std::unique_ptr<ProjectModel>> projects;
    projects.push_back(ProjectModel::demo());
    projects.push_back(fullProject(sound.loader()));
    projects.push_back(std::make_unique<ProjectModel>());
    for (const auto& p : projects) {
        const std::string bytes = bytesOf(*p);
        ASSERT_FALSE(bytes.empty());
        const auto q = projectFrom(bytes, sound.loader());
        EXPECT_EQ(bytesOf(*q), bytes);
        // Equal bytes would not show a layer that the encoding leaves out on both sides, so the
        // live layer counts are compared too.
        EXPECT_EQ(q->layers().size(), p->layers().size());
    }
}

TEST(Snapshot, RecordsWhatTheLiveProjectHolds) {
    FakeSoundLoader sound;
    auto p = fullProject(sound.loader());
    const ProjectData d = snapshotProject(*p);
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(d.exportResolution, 1080);
    EXPECT_EQ(d.exportFPS, 24);
    EXPECT_FALSE(d.exportProRes);
    EXPECT_EQ(d.canvasH, 1920);
    ASSERT_EQ(d.markers.size(), 3u);
    // Sorted by time, equal times in their order.
    EXPECT_EQ(d.markers[0].id, p->markers()[1].id);
    EXPECT_EQ(d.markers[1].id, p->markers()[2].id);
    EXPECT_EQ(d.audioPath, QStringLiteral("/music/beat \u00E9.wav"));
    EXPECT_EQ(d.audioOffset, -0.75);
    const LayerData& l = d.layers[0];
    // The 21 plain numbers and the two colours are kept in separate maps.
    EXPECT_EQ(l.base.size(), 21u);
    EXPECT_EQ(l.colors.size(), 2u);
    EXPECT_EQ(l.path.size(), 4u);
    // A point is recorded as a list of numbers, not a fixed pair, so a record can also hold points
    // of the wrong length.
    EXPECT_EQ(l.path[0], (std::vector<double>{0.1, 0.2}));

    // Taking the sound away must clear the offset along with the path; the -0.75 may not stay
    // behind in the record.
    p->setAudio(nullptr);
    const ProjectData silent = snapshotProject(*p);
    EXPECT_FALSE(silent.audioPath);
    EXPECT_FALSE(silent.audioOffset);
    // The record's flag follows the model's codec: it was false above and turns true with prores.
    p->setExportCodec(VideoCodec::prores);
    EXPECT_TRUE(snapshotProject(*p).exportProRes);
}

TEST(Apply, OlderFilesGetTheDocumentedDefaults) {
    ProjectModel n;
    ProjectData d = snapshotProject(n);
    d.canvasW.reset();
    d.canvasH.reset();
    d.look.reset();
    d.exportCodec.reset();
    d.background.reset();
    d.exportScale.reset();
    d.bands.reset();
    d.links.reset();
    d.nodePositions.reset();
    d.exportResolution = 720;
    d.exportProRes = true;

    ProjectModel n2;
    // The target starts with values other than the defaults. On a fresh model, a field that
    // applyProject merely left alone could pass for one it had reset.
    n2.setLook(ScreenLook::presets()[1].look);
    n2.setBackground(RGBA{1, 1, 1, 1});
    n2.setExportScale(2);
    n2.setBands(AudioBand::presets());
    n2.setNodePosition(QStringLiteral("sound"), Point{1, 2});
    applyProject(n2, d);
    EXPECT_EQ(n2.canvasW(), 720);
    EXPECT_EQ(n2.canvasH(), 720);
    // With no codec recorded, exportProRes decides: true gives prores here, false gives h264
    // below.
    EXPECT_EQ(n2.exportCodec(), VideoCodec::prores);
    EXPECT_EQ(n2.look(), ScreenLook::clean);
    EXPECT_EQ(n2.background(), (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(n2.exportScale(), 1);
    EXPECT_TRUE(n2.bands().empty());
    EXPECT_TRUE(n2.nodePositions().empty());
    EXPECT_EQ(n2.audioOffset(), 0);

    d.exportProRes = false;
    applyProject(n2, d);
    EXPECT_EQ(n2.exportCodec(), VideoCodec::h264);

    // One canvas side alone is not enough: a square of exportResolution.
    d.canvasH = 1350;
    // 1920 differs both from the 720 applied before and from the 1350 given as height, so a stale
    // size or a half-used canvas would show.
    d.exportResolution = 1920;
    applyProject(n2, d);
    EXPECT_EQ(n2.canvasW(), 1920);
    EXPECT_EQ(n2.canvasH(), 1920);
}

TEST(Apply, CanvasAndFrameRateAreKeptInRange) {
    // Inputs are 64-bit as in the record, outputs are int as in the model. The limits must be
    // applied before narrowing: the largest 64-bit value cut to 32 bits would typically become -1
    // and end at 64 instead of 8192.
    struct Case {
        std::int64_t w, h, fps;
        int canvasW, canvasH, fpsOut;
    };
    // Sides are held to 64 to 8192 and odd ones go down to even, so 1081 by 1351 becomes 1080 by
    // 1350. Frame rates are held to 1 to 60, so 0 and -5 give 1 and 120 gives 60. The last case is
    // in range and passes unchanged.
    const Case cases[] = {
        {1081, 1351, 0, 1080, 1350, 1},
        {10, 100000, 120, 64, 8192, 60},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), -5, 64, 8192, 1},
        {1920, 1080, 30, 1920, 1080, 30},
    };
    for (const Case& c : cases) {
        ProjectData d = snapshotProject(ProjectModel());
        d.canvasW = c.w;
        d.canvasH = c.h;
        d.exportFPS = c.fps;
        ProjectModel p;
        applyProject(p, d);
        EXPECT_EQ(p.canvasW(), c.canvasW);
        EXPECT_EQ(p.canvasH(), c.canvasH);
        EXPECT_EQ(p.fps(), c.fpsOut);
    }
}

// The record's maps are keyed by text and may hold names or shapes the model has no place for.
// makeLayer drops those entries, fills gaps with defaults and still returns a layer.
TEST(Apply, LayerRecordsDropWhatIsNotAParameterOrPoint) {
    LayerData l = snapshotLayer(LayerModel(QUuid::createUuid()));
    // colorA is a real parameter but a colour, so a number for it under base is dropped just like
    // an unknown name.
    l.base["colorA"] = 5;
    l.base["bogus"] = 7;
    l.base["R0"] = 123;
    l.base.erase("freq");
    l.colors["colorB"] = RGBA{0.5, 0.5, 0.5, 0.5};
    l.colors.erase("colorA");
    l.colors["nope"] = RGBA{};
    // A track without keys is the same as no track: the layer returns null for it rather than an
    // empty list.
    l.tracks["posX"] = {};
    // The keys are given at times 2 and 1, out of order on purpose, to show that makeLayer does
    // not sort them.
    l.tracks["posY"] = {Keyframe{QUuid::createUuid(), 2, 5, Ease::linear, {}, {}},
                        Keyframe{QUuid::createUuid(), 1, 3, Ease::hold, {}, {}}};
    l.tracks["wat"] = {Keyframe{}};
    l.loopModes["posY"] = LoopMode::loop;
    l.loopModes["zzz"] = LoopMode::loop;
    // Only points of exactly two numbers are kept, so the three-number, empty and one-number
    // entries go and {1, 2} and {7, 8} remain, in order.
    l.path = {{1, 2}, {3, 4, 5}, {}, {6}, {7, 8}};

    const auto layer = makeLayer(l);
    EXPECT_EQ(layer->id(), l.id);
    EXPECT_EQ(layer->R0(), 123);
    EXPECT_EQ(layer->freq(), *builtInDefault(Param::freq));
    EXPECT_EQ(layer->colorA(), LayerModel::kDefaultColorA);
    EXPECT_EQ(layer->colorB(), (RGBA{0.5, 0.5, 0.5, 0.5}));
    // Still 21: colorA and bogus are not taken in, and the erased freq is back with its built-in
    // default.
    EXPECT_EQ(layer->base().size(), 21u);
    EXPECT_EQ(layer->track(Param::posX), nullptr);
    ASSERT_NE(layer->track(Param::posY), nullptr);
    EXPECT_EQ(layer->track(Param::posY)->front().time, 2) << "kept in the record's order";
    EXPECT_EQ(layer->loopMode(Param::posY), LoopMode::loop);
    EXPECT_EQ(*layer->pathPoints(), (PointList{{1, 2}, {7, 8}}));

    const LayerData again = snapshotLayer(*layer);
    EXPECT_FALSE(again.base.contains("bogus"));
    EXPECT_FALSE(again.base.contains("colorA")) << "colours come from `colors` only";
}

TEST(Apply, SelectionsPlayheadAndEditingState) {
    auto p = ProjectModel::demo();
    ProjectData d = snapshotProject(*p);
    const QUuid second = p->layers()[1]->id();
    // Applying builds new layer objects, so a selection can only survive by id; the record carries
    // the ids over.
    p->setSelectedID(second);
    p->setTime(12);
    p->setPathEditing(true);
    // k refers into a layer that the apply replaces, so its id is copied into the KeyRef
    // beforehand and k is not used afterwards.
    const Keyframe& k = p->layers()[0]->track(Param::rotation)->front();
    p->setSelectedKey(KeyRef{p->layers()[0]->id(), Param::rotation, k.id});
    d.duration = 8;
    applyProject(*p, d);
    EXPECT_EQ(p->selectedID(), second);
    // The playhead was sent to 12 but the applied duration is 8, so it is pulled back to the end.
    EXPECT_EQ(p->time(), 8);
    // Path editing ends with an apply even though the selected layer is still there.
    EXPECT_FALSE(p->pathEditing());
    EXPECT_TRUE(p->selectedKey()) << "the key still exists";

    p->setTime(3);
    // This removes the selected layer, and the next line removes the track holding the selected
    // key, so both selections go stale in one apply.
    d.layers.erase(d.layers.begin() + 1);
    d.layers[0].tracks.erase("rotation");
    applyProject(*p, d);
    EXPECT_EQ(p->time(), 3);
    EXPECT_EQ(p->selectedID(), d.layers[0].id) << "a stale selection moves to the first layer";
    EXPECT_FALSE(p->selectedKey());

    d.layers.clear();
    applyProject(*p, d);
    // With no first layer to fall back on, the selection becomes empty.
    EXPECT_FALSE(p->selectedID());
}

TEST(Apply, LinkSelectionSurvivesOnlyWhileTheLinkExists) {
    FakeSoundLoader sound;
    auto p = fullProject(sound.loader());
    ProjectData d = snapshotProject(*p);
    p->setSelectedLinkID(p->links()[0].id);
    applyProject(*p, d, sound.loader());
    EXPECT_EQ(p->selectedLinkID(), p->links()[0].id);
    // The first link is the selected one, so erasing it leaves the selection without a target.
    d.links->erase(d.links->begin());
    applyProject(*p, d, sound.loader());
    EXPECT_FALSE(p->selectedLinkID());
}

TEST(Apply, SoundIsReloadedOnlyWhenItsPathChanges) {
    FakeSoundLoader sound;
    auto p = fullProject(sound.loader());
    // Building the full project loads its sound once; the counts below start from that.
    EXPECT_EQ(*sound.calls, 1);
    ProjectData d = snapshotProject(*p);
    // Kept only to compare identity: the same address after the apply means that the track was
    // kept, not loaded again.
    const AudioTrack* before = p->audio().get();
    d.audioOffset = 2.5;
    applyProject(*p, d, sound.loader());
    EXPECT_EQ(p->audio().get(), before);
    EXPECT_EQ(*sound.calls, 1);
    EXPECT_EQ(p->audioOffset(), 2.5);

    d.audioPath = QStringLiteral("/music/other.wav");
    applyProject(*p, d, sound.loader());
    EXPECT_EQ(*sound.calls, 2);
    EXPECT_EQ(p->audio()->path, QStringLiteral("/music/other.wav"));

    // A sound that does not load: no track, but the project goes on naming it at its offset,
    // and says why (this loader does not: the plain fact).
    *sound.fail = true;
    d.audioPath = QStringLiteral("/gone.wav");
    applyProject(*p, d, sound.loader());
    EXPECT_FALSE(p->audio());
    ASSERT_TRUE(p->unplayableSound());
    EXPECT_EQ(p->unplayableSound()->path, QStringLiteral("/gone.wav"));
    // The message names just the file, not its folder.
    EXPECT_EQ(p->unplayableSound()->reason, QStringLiteral("Cannot load the sound file \u201Cgone.wav\u201D."));
    EXPECT_EQ(p->audioOffset(), 2.5);
    // A snapshot taken while the sound cannot be played must still hold its path and offset, or
    // saving then would lose them.
    EXPECT_EQ(snapshotProject(*p).audioPath, QStringLiteral("/gone.wav"));
    EXPECT_EQ(snapshotProject(*p).audioOffset, 2.5);

    // An offset without a path: no sound, offset 0.
    *sound.fail = false;
    // The record still holds offset 2.5 here, yet the model must end at 0, and the earlier failure
    // must be forgotten too.
    d.audioPath.reset();
    applyProject(*p, d, sound.loader());
    EXPECT_FALSE(p->audio());
    EXPECT_FALSE(p->unplayableSound());
    EXPECT_EQ(p->audioOffset(), 0);
}

TEST(Apply, RealSoundFileLoadsThroughTheSoundLayer) {
    silenceMediaLogs();
    const QString beat = sampleBeat(2, 120);
    ProjectData d = snapshotProject(ProjectModel());
    d.audioPath = beat;
    d.audioOffset = 0.5;
    ProjectModel p;
    // Adapts the real loader to the form applyProject takes: a failed load becomes a null track.
    applyProject(p, d, [](const QString& path) -> std::shared_ptr<AudioTrack> {
        auto r = loadAudioTrack(path, kWaveformBuckets, PlayerOutput::none);
        return r.ok() ? std::shared_ptr<AudioTrack>(std::move(r.value)) : nullptr;
    });
    ASSERT_TRUE(p.audio());
    EXPECT_EQ(p.audio()->path, beat);
    EXPECT_EQ(p.audio()->peaks.size(), static_cast<std::size_t>(kWaveformBuckets));
    EXPECT_EQ(p.audioOffset(), 0.5);
}

TEST(Apply, ObserversHearOnlyRealChangesAndLayersAreNewObjects) {
    auto p = ProjectModel::demo();
    const ProjectData d = snapshotProject(*p);
    const LayerModel* firstBefore = p->layers()[0].get();
    // Playing starts before the spy is attached, so the one isPlaying change it can hear comes
    // from the apply stopping playback.
    p->play();
    QSignalSpy spy(p.get(), &ProjectModel::changed);
    applyProject(*p, d);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_NE(p->layers()[0].get(), firstBefore);
    // A set, because what matters is which fields were signalled, not how often or in what order.
    // The record equals the project, so only the stopped playback and the rebuilt layers may
    // appear.
    std::set<ProjectModel::Field> fields;
    for (const auto& args : spy) fields.insert(args.at(0).value<ProjectModel::Field>());
    EXPECT_EQ(fields, (std::set<ProjectModel::Field>{ProjectModel::Field::isPlaying, ProjectModel::Field::layers}));
    EXPECT_EQ(bytesOf(*p), encodeProject(d));
}

// Any encoding we write, applied to a fresh project and encoded again, gives the same
// bytes. Projects are made at random through the model's own editing operations.
TEST(Apply, PropertyEncodingOfAnAppliedEncodingIsUnchanged) {
    // The fixed seed makes a failing round repeatable with the same standard library. The ids come
    // from QUuid and still differ from run to run.
    std::mt19937_64 rng(20240611);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const auto count = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Mixes ordinary numbers with ones that are hard to write as text: negative zero, whose sign
    // must survive, and magnitudes near 1e-300 and 1e300. It never yields NaN or infinity, which
    // JSON numbers cannot express.
    const auto anyDouble = [&]() {
        switch (count(0, 5)) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return uniform(-1e-300, 1e-300);
        case 3: return uniform(-1e300, 1e300);
        case 4: return static_cast<double>(count(-100, 100));
        default: return uniform(-10, 10);
        }
    };
    // The pieces include characters that JSON must escape (quote, backslash, newline, tab) and one
    // outside the 16-bit range, which takes two char16_t units. The text may be empty.
    const auto anyText = [&]() {
        static const char16_t* pieces[] = {u"a", u"\u00E9", u"\"", u"\\", u"\n", u"\u201C", u"\U0001F600", u"/", u" ", u"\t"};
        QString s;
        for (int i = count(0, 6); i > 0; --i) s += QString::fromUtf16(pieces[count(0, 9)]);
        return s;
    };
    FakeSoundLoader sound;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        ProjectModel p;
        const RandomSource source = [&](std::uint64_t maxInclusive) {
            return std::uniform_int_distribution<std::uint64_t>(0, maxInclusive)(rng);
        };
        // count runs once, as the loop starts, so the number of layers is fixed before any is
        // made; the other countdown loops work the same way.
        for (int i = count(0, 4); i > 0; --i) {
            auto layer = std::make_shared<LayerModel>(QUuid::createUuid());
            Presets::random(*layer, source);
            p.appendLayer(std::move(layer));
        }
        for (const LayerPtr& l : p.layers()) {
            l->setName(anyText());
            l->setMode(allCases<LayerMode>()[count(0, 1)]);
            l->setGuideType(allCases<GuideType>()[count(0, 2)]);
            l->setColorMode(allCases<ColorMode>()[count(0, 3)]);
            l->setClipEase(allCases<Ease>()[count(0, 5)]);
            l->setClipEnd(anyDouble());
            for (int k = count(0, 6); k > 0; --k) {
                // The cast relies on the parameters being numbered from 0 to kParamCount - 1
                // without gaps.
                const Param param = static_cast<Param>(count(0, kParamCount - 1));
                if (isColor(param))
                    l->setColor(param, RGBA{uniform(0, 1), uniform(0, 1), uniform(0, 1), uniform(0, 1)}, uniform(0, 10));
                else
                    l->setValue(param, anyDouble(), uniform(0, 10));
                if (count(0, 2) == 0) l->setLoopMode(param, allCases<LoopMode>()[count(0, 3)]);
            }
            // Handles belong to a key, so they are set only if the random edits above gave posX
            // one. The list has 0 to 6 numbers, so odd lengths are tried too.
            if (const KeyTrack* keys = l->track(Param::posX); keys && !keys->empty()) {
                std::vector<double> h;
                for (int i = count(0, 6); i > 0; --i) h.push_back(anyDouble());
                l->setHandles(Param::posX, keys->front().id, h);
            }
            PointList path;
            for (int i = count(0, 30); i > 0; --i) path.push_back({anyDouble(), anyDouble()});
            l->setPathPoints(path);
            l->setBaseValue(Param::samplesPerLoop, anyDouble());
        }
        // These ranges reach past the limits applyProject enforces. If a setter kept a value that
        // apply then changes, the bytes would differ after the round trip.
        p.setCanvas(count(-10, 10000), count(-10, 10000));
        p.setFPS(count(-5, 200));
        p.setDuration(uniform(0, 600));
        for (int i = count(0, 4); i > 0; --i) p.addMarker(uniform(0, 10));
        if (count(0, 1)) {
            // The band must be in place first, because the link takes its id from p.bands().
            p.setBands({AudioBand::presets()[count(0, 8)]});
            p.appendLink(AudioLink{QUuid::createUuid(), p.bands()[0].id, std::nullopt, "flicker", anyDouble()});
            p.setNodePosition(anyText(), Point{anyDouble(), anyDouble()});
        }
        if (count(0, 1)) {
            p.setAudio(sound.loader()(anyText()).track);
            p.setAudioOffset(anyDouble());
        }
        p.setExportCodec(allCases<VideoCodec>()[count(0, 2)]);
        p.setExportScale(anyDouble());

        const std::string bytes = bytesOf(p);
        ASSERT_FALSE(bytes.empty());
        const auto decoded = decodeProject(bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        // Three checks from the inside out: the record alone, then the general JSON writer against
        // encodeProject, then a whole model rebuilt from the bytes. The first to fail shows which
        // stage changed something.
        EXPECT_EQ(encodeProject(*decoded.value), bytes) << "record level";
        EXPECT_EQ(encodeJson(projectToJson(*decoded.value)).text, bytes) << "the general writer agrees";
        const auto q = projectFrom(bytes, sound.loader());
        // Asserted rather than expected, so the test stops at the first bad project, whose round
        // number the trace gives.
        ASSERT_EQ(bytesOf(*q), bytes);
    }
}
