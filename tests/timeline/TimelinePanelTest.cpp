// The bottom panel as a whole: the transport bar's controls driven by real clicks and
// typing, the editor under it following the panel mode, the timeline's rows following
// the project (a sound added and removed, undo, opening a file) and the playhead.
#include "timeline/KeyTrackView.h"
#include "timeline/LayerTrackView.h"
#include "timeline/SoundLabelView.h"
#include "timeline/SoundRowView.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TimelineView.h"
#include "timeline/TrackOverlay.h"
#include "timeline/TransportBar.h"

#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"
#include "FieldProbe.h"
#include "MenuButtonProbe.h"

#include "document/FilePanels.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"
#include "editor/DoubleSlider.h"
#include "editor/NumberField.h"
#include "editor/SegmentedControl.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace orvane;
using test::at;

namespace {

constexpr int kPanelWidth = 1000;
constexpr int kPanelHeight = 320;

struct PanelFixture : testing::Test {
    static void SetUpTestSuite() { silenceMediaLogs(); }
    std::unique_ptr<ProjectModel> owned = ProjectModel::demo();   // 10 s, 30 fps, markers at 3 and 6
    ProjectModel& p = *owned;
    ScriptedFilePanels panels;
    QTemporaryDir dir;
    int curvesBuilt = 0, nodesBuilt = 0;
    std::unique_ptr<TimelinePanel> panel;

    void SetUp() override {
        p.setMediaClock([] { return 0.0; });   // playback never advances by itself
        BottomEditors editors;
        editors.curves = [this](ProjectModel&, QWidget* parent) -> QWidget* {
            ++curvesBuilt;
            auto* w = new QLabel(QStringLiteral("curves"), parent);
            w->setObjectName(QStringLiteral("curves"));
            return w;
        };
        editors.nodes = [this](ProjectModel&, QWidget* parent) -> QWidget* {
            ++nodesBuilt;
            auto* w = new QLabel(QStringLiteral("nodes"), parent);
            w->setObjectName(QStringLiteral("nodes"));
            return w;
        };
        panel = std::make_unique<TimelinePanel>(p, addAudioCommand(panels, PlayerOutput::none), std::move(editors));
        test::showAt(*panel, kPanelWidth, kPanelHeight);
        settle();
    }
    TransportBar& bar() { return *panel->transportBar(); }
    // Where time t lies across a row of the timeline (rows start at the column's edge,
    // time 0 at the inset).
    double rowX(double t) { return tl::kLeadingInset + t * timeline().pps(); }
    TimelineView& timeline() {
        TimelineView* t = panel->timeline();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    void settle() {
        QApplication::processEvents();
        panel->flush();
        if (panel->timeline()) panel->timeline()->flush();
        QApplication::processEvents();
    }
    // Types `text` into a number field and presses Return.
    void type(NumberField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    // The index of the first row of a kind (and layer), or -1.
    int rowIndex(TimelineRow::Kind kind, const QUuid& layer = {}, std::optional<Param> param = {}) {
        const auto& rows = timeline().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == kind && (layer.isNull() || rows[i].layer == layer) && (!param || rows[i].param == *param))
                return static_cast<int>(i);
        return -1;
    }
    QString soundFile(double seconds) {
        const QString path = test::writeToneFile(dir.filePath(QStringLiteral("take one.wav")), seconds);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
    // The menu of the frame-rate button, built as it is when it opens.
    QMenu* openedFpsMenu() {
        QMenu* menu = bar().fpsMenuButton()->menu();
        emit menu->aboutToShow();
        return menu;
    }
};

} // namespace

TEST_F(PanelFixture, TheLengthFieldClampsAndPullsThePlayheadIn) {
    p.seek(8);
    type(bar().lengthField(), QStringLiteral("0.2"));
    EXPECT_EQ(p.duration(), 0.5);
    EXPECT_EQ(p.time(), 0.5);   // the playhead followed the end
    EXPECT_EQ(bar().lengthField()->text(), QStringLiteral("0.5"));
    type(bar().lengthField(), QStringLiteral("1000"));
    EXPECT_EQ(p.duration(), 600);
    type(bar().lengthField(), QStringLiteral("12"));
    EXPECT_EQ(p.duration(), 12);
    p.seek(11);
    type(bar().lengthField(), QStringLiteral("7.5"));
    EXPECT_EQ(p.duration(), 7.5);
    EXPECT_EQ(p.time(), 7.5);
    type(bar().lengthField(), QStringLiteral("nan"));   // not a number: nothing written
    EXPECT_EQ(p.duration(), 7.5);
    EXPECT_EQ(bar().lengthField()->text(), QStringLiteral("7.5"));
}

TEST_F(PanelFixture, TheTimeFieldSeeksOnTheFrameGridAndTheFrameNumberFollows) {
    type(bar().timeField(), QStringLiteral("2.01"));
    EXPECT_DOUBLE_EQ(p.time(), 2.0);
    EXPECT_EQ(bar().frameLabel()->text(), QStringLiteral("frame 60"));
    type(bar().timeField(), QStringLiteral("99"));
    EXPECT_EQ(p.time(), 10);
    type(bar().timeField(), QStringLiteral("-3"));
    EXPECT_EQ(p.time(), 0);
    p.seek(1.5);   // the playhead moved elsewhere: both readouts follow
    settle();
    EXPECT_EQ(bar().timeField()->text(), QStringLiteral("1.5"));
    EXPECT_EQ(bar().frameLabel()->text(), QStringLiteral("frame 45"));
}

TEST_F(PanelFixture, TheFrameRateFieldClampsAndRounds) {
    struct Case {
        const char* typed;
        int fps;
    };
    const Case cases[] = {{"0", 1}, {"100", 60}, {"23.5", 24}, {"1e300", 60}, {"-0.5", 1}, {"inf", 1}, {"12", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(bar().fpsField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(p.fps(), c.fps);
        EXPECT_EQ(bar().fpsField()->text(), QString::number(c.fps));
    }
}

// The frame rate "30" fits its field at the field's own size, as big as the time beside
// it; the "fps" menu shows its title clear of the arrow.
TEST_F(PanelFixture, TheFrameRateShowsAtItsSizeBesideAClearMenu) {
    NumberField* fps = bar().fpsField();
    EXPECT_EQ(fps->text(), "30");
    EXPECT_EQ(fps->font().pixelSize(), bar().timeField()->font().pixelSize());
    EXPECT_TRUE(test::showsWhole(fps, 30));
    const QImage image = fps->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto ink = test::inkColumns(image, 0.2, 0.8);
    ASSERT_TRUE(ink);
    EXPECT_NEAR(ink->second - ink->first + 1, test::inkWidthAlone("30", bar().timeField()->font()), 1);
    EXPECT_TRUE(test::showsTitleBeforeArrow(bar().fpsMenuButton(), QStringLiteral("fps")));
}

TEST_F(PanelFixture, FrameRatePresetsCarryTheCheckmarkOfTheCurrentRate) {
    QMenu* menu = openedFpsMenu();
    QStringList titles, checked;
    for (QAction* a : menu->actions()) {
        titles << a->text();
        if (a->isChecked()) checked << a->text();
    }
    EXPECT_EQ(titles, (QStringList{"6 fps", "8 fps", "10 fps", "12 fps", "15 fps", "24 fps", "25 fps", "30 fps",
                                   "48 fps", "50 fps", "60 fps"}));
    EXPECT_EQ(checked, QStringList{"30 fps"});

    p.seek(5.5);
    menu->actions()[1]->trigger();   // 8 fps
    settle();
    EXPECT_EQ(p.fps(), 8);
    EXPECT_DOUBLE_EQ(p.time(), 5.5);   // 44 frames of 8
    EXPECT_EQ(bar().fpsField()->text(), QStringLiteral("8"));
    checked.clear();
    for (QAction* a : openedFpsMenu()->actions())
        if (a->isChecked()) checked << a->text();
    EXPECT_EQ(checked, QStringList{"8 fps"});

    // A typed rate that is no preset checks nothing.
    type(bar().fpsField(), QStringLiteral("7"));
    for (QAction* a : openedFpsMenu()->actions()) EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
}

TEST_F(PanelFixture, MarkersAddedTwiceAtOnePlayheadGiveOneAndAllCanBeRemoved) {
    p.setMarkers({});
    settle();
    EXPECT_TRUE(bar().removeMarkersButton()->isHidden());
    p.seek(4.51);   // snapped to 4.5
    test::click(*bar().addMarkerButton(), bar().addMarkerButton()->rect().center());
    test::click(*bar().addMarkerButton(), bar().addMarkerButton()->rect().center());
    p.seek(1);   // the playhead line out of the way
    settle();
    ASSERT_EQ(p.markers().size(), 1u);
    EXPECT_DOUBLE_EQ(p.markers()[0].time, 4.5);
    EXPECT_FALSE(bar().removeMarkersButton()->isHidden());
    EXPECT_EQ(bar().addMarkerButton()->toolTip(),
              "Add a marker at the playhead (M). Tap M in time with the music while it plays.");

    // The marker's line runs over the timeline at its time.
    const TrackOverlay* overlay = timeline().overlay();
    const QImage shot = test::grabbed(*const_cast<TrackOverlay*>(overlay));
    const int x = static_cast<int>(rowX(4.5));
    EXPECT_LT(test::distance(shot.pixel(x, overlay->height() - 5), theme::markerColor()), 120);

    test::click(*bar().removeMarkersButton(), bar().removeMarkersButton()->rect().center());
    settle();
    EXPECT_TRUE(p.markers().empty());
    EXPECT_TRUE(bar().removeMarkersButton()->isHidden());
}

TEST_F(PanelFixture, PlayLoopAndBackToStart) {
    test::click(*bar().playButton(), bar().playButton()->rect().center());
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(p.time(), 0);   // at the end, play starts over
    test::click(*bar().playButton(), bar().playButton()->rect().center());
    EXPECT_FALSE(p.isPlaying());

    test::click(*bar().loopButton(), bar().loopButton()->rect().center());
    EXPECT_TRUE(p.loop());
    settle();
    EXPECT_TRUE(bar().loopButton()->isChecked());
    p.setLoop(false);
    settle();
    EXPECT_FALSE(bar().loopButton()->isChecked());

    p.seek(6);
    test::click(*bar().backToStartButton(), bar().backToStartButton()->rect().center());
    EXPECT_EQ(p.time(), 0);
}

TEST_F(PanelFixture, TheZoomSliderStaysWithinOneAndTwentyFour) {
    DoubleSlider* zoom = bar().zoomSlider();
    zoom->setFocus();
    zoom->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(p.timelineZoom(), 24);
    zoom->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(p.timelineZoom(), 1);
    p.setTimelineZoom(4);
    settle();
    EXPECT_NEAR(zoom->doubleValue(), 4, 0.01);   // the slider's own steps
    // The rows take the new scale.
    EXPECT_DOUBLE_EQ(timeline().pps(), timelinePPS(kPanelWidth, p));
    EXPECT_DOUBLE_EQ(timeline().trackRow(0)->pps(), timeline().pps());
}

TEST_F(PanelFixture, ThePanelModeSwitchShowsEachEditor) {
    SegmentedControl* picker = bar().modePicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->button(0)->text(), "Timeline");
    EXPECT_EQ(picker->button(1)->text(), "Curves");
    EXPECT_EQ(picker->button(2)->text(), "Audio Links");
    EXPECT_EQ(picker->current(), 0);
    EXPECT_NE(panel->timeline(), nullptr);

    test::click(*picker->button(1), picker->button(1)->rect().center());
    EXPECT_EQ(p.panelMode(), PanelMode::curves);
    settle();
    EXPECT_EQ(panel->editor()->objectName(), "curves");
    EXPECT_EQ(panel->timeline(), nullptr);

    test::click(*picker->button(2), picker->button(2)->rect().center());
    settle();
    EXPECT_EQ(panel->editor()->objectName(), "nodes");
    EXPECT_TRUE(panel->editor()->isVisible());

    // A change from elsewhere ("Shape in Curves", a flag) moves the picker too.
    p.setPanelMode(PanelMode::timeline);
    settle();
    EXPECT_EQ(picker->current(), 0);
    ASSERT_NE(panel->timeline(), nullptr);
    // Every switch builds the editor afresh.
    p.setPanelMode(PanelMode::audio);
    settle();
    EXPECT_EQ(nodesBuilt, 2);
    EXPECT_EQ(curvesBuilt, 1);
}

TEST_F(PanelFixture, AModeWithoutAnEditorShowsAnEmptyPage) {
    TimelinePanel bare(p, {});
    test::showAt(bare, 600, 200);
    p.setPanelMode(PanelMode::curves);
    QApplication::processEvents();
    bare.flush();
    EXPECT_EQ(bare.shownMode(), PanelMode::curves);
    ASSERT_NE(bare.editor(), nullptr);
    EXPECT_TRUE(bare.editor()->children().isEmpty());
    // Its "Add Audio…" without a command does nothing.
    test::click(*bare.transportBar()->addAudioButton(), bare.transportBar()->addAudioButton()->rect().center());
    EXPECT_EQ(p.audio(), nullptr);
}

TEST_F(PanelFixture, AddAudioAsksForASoundAndLengthensTheProject) {
    QToolButton* add = bar().addAudioButton();
    EXPECT_EQ(add->text(), QStringLiteral("Add Audio\u2026"));
    ASSERT_FALSE(add->isHidden());
    EXPECT_EQ(rowIndex(TimelineRow::Kind::sound), -1);

    // A cancelled panel changes nothing.
    test::click(*add, add->rect().center());
    EXPECT_EQ(panels.soundPanelsShown, 1);
    EXPECT_EQ(p.audio(), nullptr);
    EXPECT_EQ(panels.folders.back(), userFolder(FileKind::sound));

    p.setAudioOffset(2);
    p.play();
    const QString sound = soundFile(12.34);
    panels.soundPaths.push_back(sound);
    test::click(*add, add->rect().center());
    EXPECT_EQ(panels.soundPanelsShown, 2);
    ASSERT_NE(p.audio(), nullptr);
    // The next sound panel starts where this sound was found.
    EXPECT_EQ(panels.startFolder(FileKind::sound, p), QFileInfo(sound).absolutePath());
    EXPECT_FALSE(p.isPlaying());
    EXPECT_DOUBLE_EQ(p.duration(), 12.4);
    EXPECT_EQ(p.audioOffset(), 0);
    settle();
    EXPECT_TRUE(add->isHidden());
    EXPECT_EQ(bar().lengthField()->text(), QStringLiteral("12.4"));

    // The sound row lies right under the ruler, in both columns.
    const int i = rowIndex(TimelineRow::Kind::sound);
    ASSERT_EQ(i, 1);
    auto* label = qobject_cast<SoundLabelView*>(timeline().labelRow(1));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(timeline().trackRow(1)->geometry().top(), static_cast<int>(tl::kRulerHeight));
    // Its waveform is drawn in the sound's colour where the sound plays.
    const QImage shot = test::grabbed(*timeline().trackRow(1));
    int teal = 0;
    for (int x = 0; x < shot.width(); ++x)
        if (test::distance(shot.pixel(x, shot.height() / 2), theme::soundColor()) < 90) ++teal;
    EXPECT_GT(teal, shot.width() / 2);
}

TEST_F(PanelFixture, RemovingTheSoundWhilePlayingStopsAndKeepsBandsAndLinks) {
    panels.soundPaths.push_back(soundFile(3));
    test::click(*bar().addAudioButton(), bar().addAudioButton()->rect().center());
    ASSERT_NE(p.audio(), nullptr);
    AudioBand band;
    band.id = QUuid::createUuid();
    band.name = QStringLiteral("Kick");
    p.setBands({band});
    AudioLink link;
    link.id = QUuid::createUuid();
    link.band = band.id;
    link.layer = p.layers()[0]->id();
    link.param = "scale";
    link.amount = 10;
    p.setLinks({link});
    settle();
    ASSERT_EQ(rowIndex(TimelineRow::Kind::sound), 1);
    auto* label = qobject_cast<SoundLabelView*>(timeline().labelRow(1));
    ASSERT_NE(label, nullptr);

    p.play();
    ASSERT_TRUE(p.isPlaying());
    test::click(*label->removeButton(), label->removeButton()->rect().center());
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.audio(), nullptr);
    EXPECT_EQ(p.bands().size(), 1u);
    EXPECT_EQ(p.links().size(), 1u);
    EXPECT_EQ(p.duration(), 10);
    settle();
    EXPECT_EQ(rowIndex(TimelineRow::Kind::sound), -1);
    EXPECT_EQ(timeline().rows()[1].kind, TimelineRow::Kind::layer);
    EXPECT_EQ(timeline().trackRow(1)->geometry().top(), static_cast<int>(tl::kRulerHeight));
    EXPECT_FALSE(bar().addAudioButton()->isHidden());
}

TEST_F(PanelFixture, ASoundThatCannotBePlayedShowsItsNameAndWhyUntilReplacedOrRemoved) {
    // A project naming a sound file that has gone.
    ProjectData record = snapshotProject(p);
    record.audioPath = dir.filePath(QStringLiteral("gone away.flac"));
    record.audioOffset = 1.5;
    applyProject(p, record);
    settle();
    ASSERT_FALSE(p.audio());
    const int i = rowIndex(TimelineRow::Kind::sound);
    ASSERT_EQ(i, 1) << "the row stays while the sound cannot be played";
    auto* label = qobject_cast<SoundLabelView*>(timeline().labelRow(1));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->nameLabel()->isVisible());
    EXPECT_EQ(label->nameLabel()->text(), QStringLiteral("gone away.flac"));
    EXPECT_EQ(label->startLabel()->text(), QStringLiteral("starts at 1.50 s"));
    auto* row = qobject_cast<SoundRowView*>(timeline().trackRow(1));
    ASSERT_NE(row, nullptr);
    const QString why = QStringLiteral("Cannot load the sound file \u201Cgone away.flac\u201D: the file does not exist.");
    QLabel* problem = row->problemLabel();
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), why);
    // Where the timeline shows it, whole: inside the row and the scrolled view.
    const QRect shown = problem->geometry();
    EXPECT_TRUE(row->rect().contains(shown));
    const QRect inView(problem->mapTo(timeline().trackScroll()->viewport(), QPoint(0, 0)), shown.size());
    EXPECT_TRUE(timeline().trackScroll()->viewport()->rect().contains(
        QRect(inView.topLeft(), QSize(problem->fontMetrics().horizontalAdvance(why), inView.height()))));
    // Its menu can only take it away: it has no length to place.
    const MenuItems menu = row->menuAt(QPointF(10, 20));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, QStringLiteral("Remove Sound"));
    // The project still names it; "Add Audio…" replaces it.
    EXPECT_EQ(snapshotProject(p).audioPath, record.audioPath);
    EXPECT_EQ(snapshotProject(p).audioOffset, 1.5);
    EXPECT_FALSE(bar().addAudioButton()->isHidden());
    const QString sound = soundFile(3);
    panels.soundPaths.push_back(sound);
    test::click(*bar().addAudioButton(), bar().addAudioButton()->rect().center());
    settle();
    ASSERT_TRUE(p.audio());
    EXPECT_FALSE(p.unplayableSound());
    EXPECT_EQ(snapshotProject(p).audioPath, sound);
    EXPECT_EQ(snapshotProject(p).audioOffset, 0);
    EXPECT_EQ(label->nameLabel()->text(), QStringLiteral("take one.wav"));
    EXPECT_FALSE(row->problemLabel()->isVisible());

    // Removing it takes it out of the project.
    applyProject(p, record);
    settle();
    label = qobject_cast<SoundLabelView*>(timeline().labelRow(1));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(p.unplayableSound());
    test::click(*label->removeButton(), label->removeButton()->rect().center());
    settle();
    EXPECT_FALSE(p.unplayableSound());
    EXPECT_FALSE(snapshotProject(p).audioPath);
    EXPECT_FALSE(snapshotProject(p).audioOffset);
    EXPECT_EQ(rowIndex(TimelineRow::Kind::sound), -1);
}

TEST_F(PanelFixture, KeyRowsFollowTheSelectedLayer) {
    const QUuid first = p.layers()[0]->id(), second = p.layers()[1]->id();
    ASSERT_EQ(p.selectedID(), first);
    const auto& rows = timeline().rows();
    std::vector<Param> keyed;
    for (const TimelineRow& r : rows)
        if (r.kind == TimelineRow::Kind::key) keyed.push_back(r.param);
    EXPECT_EQ(keyed, (std::vector<Param>{Param::scale, Param::rotation, Param::colorA}));
    // Each row stands where the layout puts it, as high in both columns.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(timeline().trackRow(i)->geometry(),
                  QRect(0, static_cast<int>(rows[i].y), 8 + contentWidth(p.duration(), timeline().pps()),
                        static_cast<int>(rows[i].height)));
        EXPECT_EQ(timeline().trackRow(i)->zeroX(), tl::kLeadingInset);
        EXPECT_EQ(timeline().labelRow(i)->geometry().top(), static_cast<int>(rows[i].y));
        EXPECT_EQ(timeline().labelRow(i)->height(), static_cast<int>(rows[i].height));
    }

    // A click on the second layer's row selects it; its key rows (none) replace the first's.
    LayerTrackView* row = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == TimelineRow::Kind::layer && rows[i].layer == second)
            row = qobject_cast<LayerTrackView*>(timeline().trackRow(i));
    ASSERT_NE(row, nullptr);
    test::click(*row, at(rowX(9.9), 3));   // off its bars
    settle();
    EXPECT_EQ(p.selectedID(), second);
    EXPECT_EQ(rowIndex(TimelineRow::Kind::key), -1);
    EXPECT_EQ(timeline().rows().size(), 4u);   // the ruler and three layers

    // A key added to the selected layer brings its row.
    p.layers()[1]->toggleAnimation(Param::phase, 2);
    settle();
    const int k = rowIndex(TimelineRow::Kind::key, second, Param::phase);
    ASSERT_GT(k, 0);
    EXPECT_NE(qobject_cast<KeyTrackView*>(timeline().trackRow(static_cast<std::size_t>(k))), nullptr);
}

TEST_F(PanelFixture, ARowThatStartsADragKeepsItWhileRowsAppear) {
    // Dragging a bar of an unselected layer selects it, which brings key rows in above
    // the rows below; the drag goes on in the same row.
    const QUuid first = p.layers()[0]->id();
    p.setSelectedID(p.layers()[2]->id());
    settle();
    const int i = rowIndex(TimelineRow::Kind::layer, first);
    ASSERT_GE(i, 0);
    TrackRow* row = timeline().trackRow(static_cast<std::size_t>(i));
    LayerModel& layer = *p.layers()[0];
    const double pps = timeline().pps();
    const double mid = rowX((layer.clipStart() + layer.clipEnd()) / 2);
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, at(mid, 13));
    test::moveHeld(*row, at(mid + 20, 13));
    settle();   // the selection's key rows arrive
    EXPECT_EQ(p.selectedID(), first);
    ASSERT_GT(rowIndex(TimelineRow::Kind::key, first), 0);
    EXPECT_EQ(timeline().trackRow(static_cast<std::size_t>(i)), row);
    const double start = layer.clipStart();
    test::moveHeld(*row, at(mid + 1 * pps, 13));
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, at(mid + 1 * pps, 13));
    EXPECT_NEAR(layer.clipStart(), 1, 1e-9);
    EXPECT_GT(layer.clipStart(), start);
}

TEST_F(PanelFixture, OverlayLinesLeaveClicksToTheRows) {
    // The marker at 3 s lies over the scale key at 3 s of the selected layer.
    const int k = rowIndex(TimelineRow::Kind::key, p.layers()[0]->id(), Param::scale);
    ASSERT_GT(k, 0);
    QWidget* content = timeline().trackContent();
    const QPoint onKey(static_cast<int>(tl::kLeadingInset + 3 * timeline().pps()),
                       static_cast<int>(timeline().rows()[static_cast<std::size_t>(k)].y + tl::kKeyRowHeight / 2));
    EXPECT_EQ(content->childAt(onKey), timeline().trackRow(static_cast<std::size_t>(k)));
    p.seek(3);
    settle();
    EXPECT_EQ(content->childAt(onKey), timeline().trackRow(static_cast<std::size_t>(k)));
}

TEST_F(PanelFixture, FollowsThePlayheadOnlyWhilePlayingZoomedIn) {
    QScrollBar* h = timeline().trackScroll()->horizontalScrollBar();
    EXPECT_EQ(h->maximum(), 0);   // at zoom 1 the content fills the column exactly

    p.setTimelineZoom(4);
    settle();
    EXPECT_GT(h->maximum(), 0);
    p.seek(5);   // paused: no scrolling
    settle();
    EXPECT_EQ(h->value(), 0);

    p.play();
    p.setTime(5);
    p.setTime(6);
    const double viewport = timeline().trackScroll()->viewport()->width();
    const double expected = playheadAnchorX(timeline().pps(), 6) - viewport / 2;
    EXPECT_NEAR(h->value(), expected, 1);
    // The playhead line is then in the middle of what the column shows.
    const QPoint mid = timeline().trackContent()->mapTo(timeline().trackScroll()->viewport(),
                                                        QPoint(static_cast<int>(playheadAnchorX(timeline().pps(), 6)), 0));
    EXPECT_NEAR(mid.x(), viewport / 2, 2);
    p.setTime(9.9);   // near the end the scroll holds at its range
    EXPECT_EQ(h->value(), h->maximum());

    p.pause();
    p.setTime(1);
    EXPECT_EQ(h->value(), h->maximum());
    p.setTimelineZoom(1.01);
    settle();
    const int held = h->value();
    p.play();
    p.setTime(2);
    EXPECT_EQ(h->value(), held);
}

// Scrubbing on the ruler while playing zoomed in: the view holds still while the mouse is
// down, so the playhead stays under a pointer that does not move (it used to run away,
// each seek recentring the view and sliding the ruler under the pointer).
TEST_F(PanelFixture, ScrubbingWhilePlayingZoomedInHoldsTheView) {
    QScrollBar* h = timeline().trackScroll()->horizontalScrollBar();
    p.setTimelineZoom(4);
    settle();
    p.play();
    p.setTime(3);
    settle();
    const int start = h->value();
    TrackRow* ruler = timeline().trackRow(0);
    // A pointer held still over the panel, on the ruler a little right of the middle of
    // what the column shows.
    QWidget* viewport = timeline().trackScroll()->viewport();
    const QPoint pointer(viewport->mapTo(panel.get(), QPoint(viewport->width() / 2 + 40, 0)).x(),
                         ruler->mapTo(panel.get(), QPoint(0, ruler->height() / 2)).y());
    const auto local = [&] { return ruler->mapFrom(panel.get(), pointer); };
    QTest::mousePress(ruler, Qt::LeftButton, {}, local());
    const double pressed = p.time();
    for (int frame = 0; frame < 45; ++frame) {
        p.setTime(p.time() + 1.0 / 30); // playing on
        settle();
        test::moveHeld(*ruler, local() + QPoint(frame % 2, 0)); // a hand never quite still
    }
    EXPECT_EQ(h->value(), start) << "the view moved under the pointer";
    EXPECT_NEAR(p.time(), pressed, 0.1) << "the playhead ran away from the pointer";
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, local());
    // Released, it follows the playhead again.
    p.setTime(7);
    settle();
    EXPECT_NE(h->value(), start);
}

TEST_F(PanelFixture, RowsFollowUndoAndOpeningAFile) {
    History& history = History::of(p);
    history.resetHistory();
    const QUuid first = p.layers()[0]->id();
    p.layers()[0]->toggleAnimation(Param::posX, 1);
    settle();
    ASSERT_GT(rowIndex(TimelineRow::Kind::key, first, Param::posX), 0);
    EXPECT_EQ(rowIndex(TimelineRow::Kind::key, first, Param::posX), rowIndex(TimelineRow::Kind::key, first));
    history.undo();   // every layer becomes a new object
    settle();
    EXPECT_EQ(rowIndex(TimelineRow::Kind::key, first, Param::posX), -1);
    EXPECT_GT(rowIndex(TimelineRow::Kind::key, first, Param::scale), 0);

    // After the undo every layer is a new object: a drag on a bar still reaches it.
    const int i = rowIndex(TimelineRow::Kind::layer, p.layers()[1]->id());
    TrackRow* row = timeline().trackRow(static_cast<std::size_t>(i));
    const double pps = timeline().pps();
    const double start = p.layers()[1]->clipStart();
    const double mid = rowX((start + p.layers()[1]->clipEnd()) / 2);
    test::dragFromTo(*row, at(mid, 13), at(mid + 0.5 * pps, 13));
    EXPECT_NEAR(p.layers()[1]->clipStart(), start + 0.5, 1e-9);

    // Opening a file with other layers, a sound-free project and another length.
    ProjectModel other;
    other.setDuration(20);
    other.layers()[0]->setName(QStringLiteral("From the file"));
    const QString path = dir.filePath(QStringLiteral("other.orvane"));
    ASSERT_TRUE(writeProject(other, path));
    ASSERT_TRUE(readProject(p, path));
    settle();
    ASSERT_EQ(p.layers().size(), 1u);
    EXPECT_EQ(timeline().rows()[1].layer, p.layers()[0]->id());
    EXPECT_DOUBLE_EQ(timeline().pps(), timelinePPS(kPanelWidth, p));
    EXPECT_EQ(bar().lengthField()->text(), QStringLiteral("20"));
    auto* layerRow = qobject_cast<LayerTrackView*>(timeline().trackRow(1));
    ASSERT_NE(layerRow, nullptr);
    EXPECT_EQ(layerRow->layerId(), p.layers()[0]->id());
    const double s = p.layers()[0]->clipStart();
    const double m = rowX((s + p.layers()[0]->clipEnd()) / 2);
    test::dragFromTo(*layerRow, at(m, 13), at(m + 2 * timeline().pps(), 13));
    EXPECT_NEAR(p.layers()[0]->clipStart(), s + 2, 1e-9);
}

TEST_F(PanelFixture, KeyRowsOfferTheKeyMenuOffTheirDiamonds) {
    const int k = rowIndex(TimelineRow::Kind::key, p.layers()[0]->id(), Param::rotation);
    ASSERT_GT(k, 0);
    // Right-clicks on the empty track at 5 s and on the label; each menu is read, then closed.
    QStringList seen;
    const auto readMenu = [&seen] {
        QTimer::singleShot(0, [&seen] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions()) seen << a->text();
                menu->close();
            }
        });
    };
    QWidget* track = timeline().trackRow(static_cast<std::size_t>(k));
    readMenu();
    const QPoint empty = at(rowX(5), tl::kKeyRowHeight / 2);
    QContextMenuEvent onTrack(QContextMenuEvent::Mouse, empty, track->mapToGlobal(empty));
    QApplication::sendEvent(track, &onTrack);
    EXPECT_TRUE(seen.contains(QStringLiteral("Show in Curves"))) << seen.join('|').toStdString();
    const QStringList fromTrack = seen;

    seen.clear();
    QWidget* label = timeline().labelRow(static_cast<std::size_t>(k));
    readMenu();
    QContextMenuEvent onLabel(QContextMenuEvent::Mouse, QPoint(40, 10), label->mapToGlobal(QPoint(40, 10)));
    QApplication::sendEvent(label, &onLabel);
    EXPECT_EQ(seen, fromTrack);
}

TEST_F(PanelFixture, WhatSitsAtTimeZeroShowsWholeOverTheInset) {
    // The selected layer's scale key at 0 s: its diamond reaches into the inset before the
    // track, where it is drawn and takes clicks.
    p.seek(5);
    settle();
    const int k = rowIndex(TimelineRow::Kind::key, p.layers()[0]->id(), Param::scale);
    ASSERT_GT(k, 0);
    TrackRow* row = timeline().trackRow(static_cast<std::size_t>(k));
    // Rendered alone, without the panel's background behind it.
    QImage shot(row->size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    row->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const int y = shot.height() / 2;
    EXPECT_LT(test::distance(shot.pixel(static_cast<int>(rowX(0)) - 2, y), theme::accent()), 60);
    EXPECT_LT(test::distance(shot.pixel(static_cast<int>(rowX(0)) + 2, y), theme::accent()), 60);
    // Left of the diamond the inset shows the panel, not the row's ground.
    EXPECT_EQ(qAlpha(shot.pixel(0, 2)), 0);
    test::click(*row, at(rowX(0) - 3, y));
    ASSERT_TRUE(p.selectedKey().has_value());
    EXPECT_EQ(p.selectedKey()->param, Param::scale);
    EXPECT_EQ(p.time(), 0);

    // The playhead line at 0 lies over the inset's edge, whole.
    settle();
    const QImage lines = test::grabbed(*timeline().overlay());
    EXPECT_LT(test::distance(lines.pixel(static_cast<int>(rowX(0)) - 1, 5), theme::playheadColor()), 90);
    // A press on the ruler before time 0 does not scrub.
    p.seek(4);
    TrackRow* ruler = timeline().trackRow(0);
    test::click(*ruler, at(2, 11));
    EXPECT_EQ(p.time(), 4);
    test::click(*ruler, at(rowX(2), 11));
    EXPECT_EQ(p.time(), 2);
}

TEST_F(PanelFixture, TheBarFitsTheWindowsLeastWidth) {
    // With every optional control shown (markers to remove, no sound yet), the bar asks
    // for no more width than the main window's least width (1040) leaves it.
    ASSERT_FALSE(bar().removeMarkersButton()->isHidden());
    ASSERT_FALSE(bar().addAudioButton()->isHidden());
    EXPECT_LE(bar().minimumSizeHint().width(), 1040);
    EXPECT_LE(panel->minimumSizeHint().width(), 1040);
    std::cout << "bar min " << bar().minimumSizeHint().width() << " hint " << bar().sizeHint().width() << "\n";
}

// A project of thousands of layers: only the layer rows near the view have widgets, made
// as the view scrolls to them and dropped as it leaves; a click on a row far down selects
// its layer, and the key rows of the selected layer are there wherever it lies.
TEST_F(PanelFixture, ThousandsOfLayersHaveRowWidgetsOnlyNearTheView) {
    std::vector<LayerPtr> layers = p.layers();
    for (int i = 0; i < 2000; ++i) {
        auto l = std::make_shared<LayerModel>();
        l->setName(QStringLiteral("Layer %1").arg(i + 1));
        layers.push_back(std::move(l));
    }
    layers.back()->toggleAnimation(Param::phase, 2);
    p.setLayers(layers);
    settle();
    const auto shownRows = [&] {
        qsizetype shown = 0;
        for (const LayerTrackView* r : timeline().trackContent()->findChildren<LayerTrackView*>()) shown += r->isVisible();
        return shown;
    };
    EXPECT_LT(shownRows(), 100);
    const QUuid last = layers.back()->id();
    const int lastRow = rowIndex(TimelineRow::Kind::layer, last);
    ASSERT_GT(lastRow, 0);
    EXPECT_EQ(timeline().trackRow(static_cast<std::size_t>(lastRow)), nullptr);
    const int firstRow = rowIndex(TimelineRow::Kind::layer, layers.front()->id());
    EXPECT_NE(timeline().trackRow(static_cast<std::size_t>(firstRow)), nullptr);

    QScrollBar* bar = timeline().verticalScroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_LT(shownRows(), 100);
    EXPECT_EQ(timeline().trackRow(static_cast<std::size_t>(firstRow)), nullptr);
    auto* row = qobject_cast<LayerTrackView*>(timeline().trackRow(static_cast<std::size_t>(lastRow)));
    ASSERT_NE(row, nullptr);
    const TimelineRow& r = timeline().rows()[static_cast<std::size_t>(lastRow)];
    EXPECT_EQ(row->geometry().top(), static_cast<int>(r.y));
    EXPECT_EQ(timeline().labelRow(static_cast<std::size_t>(lastRow))->geometry().top(), static_cast<int>(r.y));
    EXPECT_TRUE(row->isVisible());
    test::click(*row, at(rowX(9.9), 3)); // off its bars
    settle();
    EXPECT_EQ(p.selectedID(), last);
    // The first layer's key rows went, its own came in under it.
    const int key = rowIndex(TimelineRow::Kind::key, last, Param::phase);
    ASSERT_EQ(key, rowIndex(TimelineRow::Kind::layer, last) + 1);
    EXPECT_NE(qobject_cast<KeyTrackView*>(timeline().trackRow(static_cast<std::size_t>(key))), nullptr);
}

// A row's menu belongs to the window, not to the row: when the project is replaced while
// the menu is open (a file read in the background arrives), the rows are made again and
// the menu closes with its row, instead of being freed under its own event loop; none of
// its items acts afterwards.
TEST_F(PanelFixture, ARowsMenuClosesWithItsRowWhenTheProjectIsReplaced) {
    // The demo, its first layer (animated) selected, with a sound.
    const auto demo = [this] {
        applyProject(p, snapshotProject(*ProjectModel::demo()));
        p.setSelectedID(p.layers()[0]->id());
        auto track = std::make_shared<AudioTrack>();
        track->path = QStringLiteral("/sounds/beat.wav");
        track->duration = 4;
        p.setAudio(track);
        settle();
    };
    // What opening another file makes of it: other layers, no sound.
    const auto replace = [this] {
        ProjectModel other;
        other.layers()[0]->addKey(Param::rotation, 1);
        applyProject(p, snapshotProject(other));
        p.setSelectedID(p.layers()[0]->id());
    };
    struct Case {
        const char* what;
        std::function<QWidget*()> row;
        std::function<QPoint()> at;
    };
    const auto keyRow = [this] { return rowIndex(TimelineRow::Kind::key, p.layers()[0]->id(), Param::rotation); };
    const Case cases[] = {
        {"a key row's label", [&] { return timeline().labelRow(std::size_t(keyRow())); }, [] { return QPoint(40, 10); }},
        {"a key row's track", [&] { return static_cast<QWidget*>(timeline().trackRow(std::size_t(keyRow()))); },
         [&] { return at(rowX(5), tl::kKeyRowHeight / 2); }},
        {"the sound's label", [&] { return timeline().labelRow(std::size_t(rowIndex(TimelineRow::Kind::sound))); },
         [] { return QPoint(40, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        demo();
        ASSERT_GT(keyRow(), 0);
        ASSERT_GT(rowIndex(TimelineRow::Kind::sound), 0);
        QPointer<QWidget> row = c.row();
        ASSERT_TRUE(row);
        const QPoint point = c.at();
        bool opened = false, closedWithRow = false;
        QTimer::singleShot(0, [&] {
            opened = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
            replace();
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            closedWithRow = !row && !QApplication::activePopupWidget();
            if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, row->mapToGlobal(point));
        QApplication::sendEvent(row, &menuEvent);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(closedWithRow);
        EXPECT_FALSE(QApplication::activePopupWidget());
        // The rows of the project now are there.
        settle();
        EXPECT_GT(keyRow(), 0);
        EXPECT_NE(timeline().trackRow(std::size_t(keyRow())), nullptr);
    }
}

// A layer row dragged while the view scrolls it far away stays while the pointer holds
// it, and the drag goes on to move its bar; let go, it is dropped as any far row is.
TEST_F(PanelFixture, ARowDraggedWhileTheViewScrollsAwayStaysUntilLetGo) {
    std::vector<LayerPtr> layers = p.layers();
    for (int i = 0; i < 300; ++i) layers.push_back(std::make_shared<LayerModel>());
    p.setLayers(layers);
    settle();
    LayerModel& first = *p.layers()[0];
    const int index = rowIndex(TimelineRow::Kind::layer, first.id());
    ASSERT_GT(index, 0);
    QPointer<LayerTrackView> row = qobject_cast<LayerTrackView*>(timeline().trackRow(std::size_t(index)));
    ASSERT_TRUE(row);
    const double start = first.clipStart();
    const double middle = rowX((start + first.clipEnd()) / 2);
    const QPoint from = at(middle, 13);
    const QPoint to = at(middle + 2 * timeline().pps(), 13);

    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, from);
    test::moveHeld(*row, (from + to) / 2);
    // The wheel or the keys scroll the view to the end meanwhile.
    QScrollBar* bar = timeline().verticalScroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(row) << "the row was dropped under the pointer";
    EXPECT_EQ(timeline().trackRow(std::size_t(index)), row.data());
    test::moveHeld(*row, to);
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(first.clipStart(), start + 2, 1e-9);

    // Let go, it goes as the view moves on.
    bar->setValue(bar->maximum() - 1);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(row);
    EXPECT_EQ(timeline().trackRow(std::size_t(index)), nullptr);
}
