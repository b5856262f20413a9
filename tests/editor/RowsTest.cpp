// The parameter, colour and look rows on real widgets: what the slider and the field write,
// which rows follow the playhead, the sound-link mark, the filler that lines labels up,
// typing that a refresh never overwrites, and rows that stay bound after undo and open.
#include "WidgetTestUtil.h"

#include "UiEvents.h"

#include "FieldProbe.h"

#include "document/History.h"
#include "editor/rules/ColorConvert.h"
#include "editor/ColorRow.h"
#include "editor/ColorWell.h"
#include "editor/DoubleSlider.h"
#include "editor/KeyButtons.h"
#include "editor/LookRow.h"
#include "editor/NumberField.h"
#include "editor/rules/PanelRules.h"
#include "editor/ParamRow.h"
#include "editor/Theme.h"
#include "editor/TimeRow.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Drags a slider's handle to x (local coordinates of the slider).
void dragSliderTo(QSlider* slider, int x) {
    const QRect handle = sliderHandle(slider);
    const int y = handle.center().y();
    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    QTest::mouseMove(slider, QPoint((handle.center().x() + x) / 2, y));
    QTest::mouseMove(slider, QPoint(x, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, y));
}

bool onGrid(double v, double step) {
    const double n = v / step;
    return std::fabs(n - std::round(n)) < 1e-9;
}

struct RowFixture : ::testing::Test {
    ProjectModel project;
    LayerPtr layer = std::make_shared<LayerModel>();
    QUuid id = layer->id();
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);

    void SetUp() override {
        theme::apply(*qApp);
        project.setLayers({layer});
        project.setSelectedID(id);
        project.setTime(1);
        window.resize(340, 400);
    }
    template <class Row>
    Row* add(Param p) {
        auto* row = new Row(project, id, p, &window);
        column->addWidget(row);
        return row;
    }
    LayerModel* live() { return project.layer(id); }
};

} // namespace

TEST_F(RowFixture, SlidersWriteOnTheStepGrid) {
    const Param params[] = {Param::strokeWidth, Param::samplesPerLoop, Param::decay, Param::posX};
    std::vector<ParamRow*> rows;
    for (Param p : params) rows.push_back(add<ParamRow>(p));
    ASSERT_TRUE(showActive(&window));
    for (ParamRow* row : rows) {
        const Param p = row->param();
        for (int x : {37, 81, 113}) {
            dragSliderTo(row->slider(), x);
            const double v = live()->value(p, 0);
            EXPECT_TRUE(onGrid(v, panel::sliderStep(p))) << toString(p) << " wrote " << v;
            EXPECT_GE(v, paramRange(p).lo);
            EXPECT_LE(v, paramRange(p).hi);
        }
        EXPECT_FALSE(live()->isAnimated(p)); // a base value, no key
    }
}

TEST_F(RowFixture, FieldWritesWhatIsTypedWithinTheLimitOnly) {
    ParamRow* row = add<ParamRow>(Param::strokeWidth);
    ASSERT_TRUE(showActive(&window));
    typeAndCommit(row->field(), "2.3");
    EXPECT_EQ(live()->strokeWidth(), 2.3); // not snapped to the slider's 0.5
    typeAndCommit(row->field(), "50");
    EXPECT_EQ(live()->strokeWidth(), 50); // beyond the slider's 12, within the limit
    EXPECT_EQ(row->slider()->value(), row->slider()->maximum());
    EXPECT_EQ(row->field()->text(), "50");
    typeAndCommit(row->field(), "5000");
    EXPECT_EQ(live()->strokeWidth(), 100); // the hard limit
}

TEST_F(RowFixture, UnanimatedRowsIgnoreThePlayheadAnimatedOnesFollowIt) {
    ParamRow* still = add<ParamRow>(Param::R0);
    ParamRow* moving = add<ParamRow>(Param::scale);
    live()->setTrack(Param::scale, {Keyframe{QUuid::createUuid(), 0, 10, Ease::linear, std::nullopt, std::nullopt},
                                    Keyframe{QUuid::createUuid(), 4, 50, Ease::linear, std::nullopt, std::nullopt}});
    window.show();
    turns();
    EXPECT_EQ(moving->field()->text(), "20");
    const int stillBefore = still->refreshes();
    const int movingBefore = moving->refreshes();
    for (double t : {2.0, 3.0}) {
        project.setTime(t);
        turns();
    }
    EXPECT_EQ(still->refreshes(), stillBefore);
    EXPECT_GT(moving->refreshes(), movingBefore);
    EXPECT_EQ(moving->field()->text(), "40");
    EXPECT_EQ(still->field()->text(), "80");

    // An edit of the animated one writes a key at the playhead.
    ASSERT_TRUE(showActive(&window));
    typeAndCommit(moving->field(), "77");
    ASSERT_EQ(live()->track(Param::scale)->size(), 3u);
    EXPECT_EQ(live()->track(Param::scale)->at(1).time, 3);
    EXPECT_EQ(live()->track(Param::scale)->at(1).value, 77);
}

// What a row shows after the last key depends on the loop mode too: switching it makes
// the number and colour rows read their value again, as the canvas does.
TEST_F(RowFixture, RowsFollowTheLoopModeOfTheirParameter) {
    ParamRow* rotation = add<ParamRow>(Param::rotation);
    ColorRow* color = add<ColorRow>(Param::colorA);
    const RGBA red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const auto key = [](double t, double v, std::optional<RGBA> c = std::nullopt) {
        return Keyframe{QUuid::createUuid(), t, v, Ease::linear, c, std::nullopt};
    };
    live()->setTrack(Param::rotation, {key(0, 0), key(1, 90)});
    live()->setTrack(Param::colorA, {key(0, 0, red), key(1, 0, blue)});
    project.setTime(1.5);
    window.show();
    turns();
    ASSERT_EQ(rotation->field()->text(), "90");
    ASSERT_EQ(color->well()->color(), colorFromRgba(blue));

    const struct {
        LoopMode mode;
        const char* rotation; // at 1.5 s
    } cases[] = {{LoopMode::loop, "45"}, {LoopMode::pingPong, "45"}, {LoopMode::off, "90"}};
    for (const auto& c : cases) {
        live()->setLoopMode(Param::rotation, c.mode);
        live()->setLoopMode(Param::colorA, c.mode);
        turns();
        EXPECT_EQ(rotation->field()->text(), c.rotation) << static_cast<int>(c.mode);
        EXPECT_NEAR(rotation->slider()->doubleValue(), std::stod(c.rotation), 0.5);
        EXPECT_EQ(color->well()->color(),
                  colorFromRgba(live()->color(Param::colorA, project.time())))
            << static_cast<int>(c.mode);
    }
    live()->setLoopMode(Param::colorA, LoopMode::loop);
    turns();
    EXPECT_NE(color->well()->color(), colorFromRgba(blue));
}

TEST_F(RowFixture, FixedParametersShowTheFillerAndLabelsLineUp) {
    ParamRow* sides = add<ParamRow>(Param::guideSides);
    ParamRow* radius = add<ParamRow>(Param::guideRadius);
    ParamRow* samples = add<ParamRow>(Param::samplesPerLoop);
    window.show();
    turns();
    EXPECT_EQ(sides->keyButtons(), nullptr);
    EXPECT_EQ(samples->keyButtons(), nullptr);
    ASSERT_NE(radius->keyButtons(), nullptr);
    EXPECT_EQ(sides->label()->x(), ParamRow::kFillerWidth + 5);
    EXPECT_EQ(radius->label()->x(), sides->label()->x());
    EXPECT_EQ(samples->label()->x(), sides->label()->x());
    EXPECT_EQ(sides->label()->text(), "Sides");
    EXPECT_EQ(sides->field()->width(), ParamRow::kFieldWidth);
}

TEST_F(RowFixture, LabelsFollowTheMode) {
    ParamRow* r0 = add<ParamRow>(Param::R0);
    ParamRow* loops = add<ParamRow>(Param::loops);
    window.show();
    EXPECT_EQ(r0->label()->text(), "R0");
    live()->setMode(LayerMode::stamp);
    turns();
    EXPECT_EQ(r0->label()->text(), "Size");
    EXPECT_EQ(loops->label()->text(), "Trips");
}

TEST_F(RowFixture, SoundLinkMarkComesAndGoes) {
    ParamRow* row = add<ParamRow>(Param::freq);
    window.show();
    turns();
    const auto markAccent = [&] {
        const QRect r(row->label()->mapTo(&window, QPoint(ParamRow::kLabelWidth - 12, 0)), QSize(12, row->label()->height()));
        return countAccentTint(grabImage(&window), r);
    };
    EXPECT_FALSE(row->mark()->isVisible());
    EXPECT_EQ(markAccent(), 0);
    const AudioBand band = addBand(project, AudioBand::presets()[0]);
    const AudioLink made = link(project, band.id, LinkTarget::layer(id, Param::freq));
    turns();
    EXPECT_TRUE(row->mark()->isVisible());
    EXPECT_EQ(row->mark()->toolTip(), "Sound moves this (Audio Links in the bottom panel)");
    EXPECT_GT(markAccent(), 3);
    unlink(project, made.id);
    turns();
    EXPECT_FALSE(row->mark()->isVisible());
}

TEST_F(RowFixture, ARefreshNeverOverwritesTyping) {
    ParamRow* row = add<ParamRow>(Param::posX);
    ASSERT_TRUE(showActive(&window));
    typeInto(row->field(), "12");
    live()->setBaseValue(Param::posX, 300);
    turns();
    EXPECT_EQ(row->field()->text(), "12");
    EXPECT_NEAR(row->slider()->doubleValue(), 300, 0.2); // the slider follows at once
    QTest::keyClick(row->field(), Qt::Key_Return);
    turns();
    EXPECT_EQ(live()->baseValue(Param::posX), 12);
}

TEST_F(RowFixture, ColourRowWritesThroughTheWellAtThePlayhead) {
    ColorRow* row = add<ColorRow>(Param::colorB);
    window.show();
    turns();
    EXPECT_EQ(row->label()->text(), "Color B");
    EXPECT_EQ(row->well()->color(), QColor::fromRgbF(27 / 255.0f, 111 / 255.0f, 214 / 255.0f));
    row->well()->openDialog();
    ASSERT_NE(row->well()->dialog(), nullptr);
    EXPECT_TRUE(row->well()->dialog()->testOption(QColorDialog::ShowAlphaChannel));
    row->well()->dialog()->setCurrentColor(QColor(255, 0, 0, 51));
    const RGBA stored = live()->colorB();
    EXPECT_EQ(stored.r, 1);
    EXPECT_EQ(stored.g, 0);
    EXPECT_NEAR(stored.a, 0.2, 1e-4);
    // Animated: the pick becomes a key at the playhead.
    live()->toggleAnimation(Param::colorB, 0);
    project.setTime(2);
    row->well()->dialog()->setCurrentColor(QColor(0, 0, 255));
    ASSERT_EQ(live()->track(Param::colorB)->size(), 2u);
    EXPECT_EQ(live()->track(Param::colorB)->back().time, 2);
    EXPECT_EQ(live()->track(Param::colorB)->back().rgba->b, 1);
    row->well()->dialog()->close();
}

TEST_F(RowFixture, AColourDialogVisitIsOneUndoStepAndEscapeOrCancelLeavesTheModelAsItWas) {
    ColorRow* row = add<ColorRow>(Param::colorA);
    ASSERT_TRUE(showActive(&window));
    History& history = History::of(project);
    history.setMouseProbe([] { return false; });
    history.startHousekeeping();
    history.houseTimer()->stop(); // its steps are taken by hand below
    struct Case {
        DialogEnd end;
        bool animated;
        bool kept;
    };
    const Case cases[] = {
        {DialogEnd::escape, false, false}, {DialogEnd::cancel, false, false}, {DialogEnd::ok, false, true},
        {DialogEnd::close, false, true},   {DialogEnd::escape, true, false},  {DialogEnd::cancel, true, false},
        {DialogEnd::ok, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(dialogEndName(c.end)) + (c.animated ? ", animated" : ""));
        // A colour the dialog cannot hold exactly: a cancel must not round it.
        live()->removeTrack(Param::colorA);
        live()->setColorA(RGBA{0.123456789, 0.5, 0.25, 1});
        if (c.animated) live()->toggleAnimation(Param::colorA, 0);
        project.setTime(2);
        history.housekeeping(false);
        const std::string before = *history.committed();
        const std::size_t steps = history.undoStack().size();
        turns();

        QTest::mouseClick(row->well(), Qt::LeftButton);
        QColorDialog* dialog = row->well()->dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isModal());
        // A long visit: the live preview shows every pick while housekeeping ticks on.
        dialog->setCurrentColor(QColor(255, 0, 0));
        history.housekeeping(false);
        EXPECT_EQ(live()->color(Param::colorA, 2), (RGBA{1, 0, 0, 1}));
        dialog->setCurrentColor(QColor(0, 0, 255));
        history.housekeeping(false);
        EXPECT_EQ(history.undoStack().size(), steps) << "no step while the dialog is open";
        endDialog(dialog, c.end);
        EXPECT_EQ(row->well()->dialog(), nullptr);
        history.housekeeping(false);

        if (c.kept) {
            EXPECT_EQ(live()->color(Param::colorA, 2), (RGBA{0, 0, 1, 1}));
            EXPECT_EQ(history.undoStack().size(), steps + 1);
            history.undo();
            EXPECT_EQ(*history.committed(), before) << "one undo step takes the whole visit back";
            history.housekeeping(false);
        } else {
            EXPECT_EQ(*history.committed(), before);
            EXPECT_EQ(history.undoStack().size(), steps);
            EXPECT_EQ(live()->colorA(), (RGBA{0.123456789, 0.5, 0.25, 1}));
            EXPECT_EQ(live()->isAnimated(Param::colorA), c.animated);
            if (c.animated) {
                EXPECT_EQ(live()->track(Param::colorA)->size(), 1u) << "the key made at 2 s is gone";
            }
        }
        turns();
        EXPECT_EQ(row->well()->color(), colorFromRgba(live()->color(Param::colorA, 2)));
    }
}

TEST_F(RowFixture, RowsStayBoundAfterUndoAndOpen) {
    ParamRow* row = add<ParamRow>(Param::guideRadius);
    ColorRow* colour = add<ColorRow>(Param::colorA);
    ASSERT_TRUE(showActive(&window));
    editThenUndo(project, [&] { live()->setBaseValue(Param::guideRadius, 333); });
    turns();
    EXPECT_NE(live(), layer.get());
    EXPECT_EQ(row->field()->text(), "200");
    typeAndCommit(row->field(), "250");
    EXPECT_EQ(live()->guideRadius(), 250);
    EXPECT_EQ(layer->guideRadius(), 333); // the old object is left alone

    live()->setColorA(RGBA{0, 1, 0, 1});
    reopen(project);
    turns();
    EXPECT_EQ(row->field()->text(), "250");
    EXPECT_EQ(colour->well()->color(), QColor::fromRgbF(0, 1, 0));
    typeAndCommit(row->field(), "260");
    EXPECT_EQ(live()->guideRadius(), 260);
}

TEST_F(RowFixture, LookRowFieldAndSliderRules) {
    double stored = 0.4;
    auto* row = new LookRow(
        project, "Glow", LookParam::glow, [&] { return stored; }, [&](double v) { stored = v; }, Range{0, 2}, 0.05, "",
        &window);
    column->addWidget(row);
    ASSERT_TRUE(showActive(&window));
    typeAndCommit(row->field(), "-3");
    EXPECT_EQ(stored, 0);
    typeAndCommit(row->field(), "5");
    EXPECT_EQ(stored, 5);
    row->refresh();
    EXPECT_EQ(row->slider()->value(), row->slider()->maximum());
    EXPECT_EQ(row->field()->text(), "5");
    for (int x : {30, 77, 140}) {
        dragSliderTo(row->slider(), x);
        EXPECT_TRUE(onGrid(stored, 0.05)) << stored;
    }
    EXPECT_EQ(row->field()->width(), 46);
    EXPECT_FALSE(row->mark()->isVisible());
    link(project, addBand(project, AudioBand::presets()[1]).id, LinkTarget::screen(LookParam::glow));
    row->refresh();
    EXPECT_TRUE(row->linked());
    EXPECT_EQ(row->mark()->x(), 0); // it keeps its place either way
}

TEST_F(RowFixture, RightClickOnARowOpensItsKeyMenu) {
    ParamRow* row = add<ParamRow>(Param::posY);
    ColorRow* colour = add<ColorRow>(Param::colorA);
    window.show();
    turns();
    live()->setBaseValue(Param::posY, 44);
    const QPoint at = row->label()->geometry().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, row->mapToGlobal(at));
    QApplication::sendEvent(row, &event);
    turns();
    ASSERT_NE(openPopup(), nullptr);
    EXPECT_TRUE(menuLines(openPopup()).contains("Reset to Default"));
    EXPECT_TRUE(triggerMenu(openPopup(), "Reset to Default"));
    closePopups();
    EXPECT_EQ(live()->baseValue(Param::posY), 0);
    turns();
    EXPECT_FALSE(row->field()->hasFocus()); // the window's activation parks no focus in a field
    EXPECT_EQ(row->field()->text(), "0");

    const QPoint c = colour->label()->geometry().center();
    QContextMenuEvent e2(QContextMenuEvent::Mouse, c, colour->mapToGlobal(c));
    QApplication::sendEvent(colour, &e2);
    turns();
    ASSERT_NE(openPopup(), nullptr);
    EXPECT_FALSE(menuLines(openPopup()).contains("Reset to Default"));
    EXPECT_FALSE(menuLines(openPopup()).contains("Move with Sound"));
    closePopups();

    // A right click on the row's number field opens the row's menu, not the field's
    // text-editing one.
    const QPoint f = row->field()->rect().center();
    QContextMenuEvent e3(QContextMenuEvent::Mouse, f, row->field()->mapToGlobal(f));
    QApplication::sendEvent(row->field(), &e3);
    turns();
    ASSERT_NE(openPopup(), nullptr);
    EXPECT_TRUE(menuLines(openPopup()).contains("Reset to Default")) << menuLines(openPopup()).join("|").toStdString();
    closePopups();
}

// A row without a menu of its own (a time row, a look row that sound cannot move) gives
// none from its field either, not the field's text-editing menu.
TEST_F(RowFixture, RightClickOnTheFieldOfARowWithoutAMenuOpensNone) {
    double stored = 1;
    auto* time = new TimeRow("Draw start", [&] { return stored; }, [&](double v) { stored = v; }, &window);
    auto* spread = new LookRow(
        project, "Spread", std::nullopt, [&] { return stored; }, [&](double v) { stored = v; }, Range{0, 1}, 0.05, "",
        &window);
    column->addWidget(time);
    column->addWidget(spread);
    ASSERT_TRUE(showActive(&window));
    for (NumberField* field : {time->field(), spread->field()}) {
        // A text menu would run its own loop: note it and close it from there.
        QStringList seen;
        QTimer::singleShot(50, [&seen] {
            if (QMenu* menu = openPopup()) {
                seen = menuLines(menu);
                closePopups();
            }
        });
        const QPoint f = field->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, f, field->mapToGlobal(f));
        QApplication::sendEvent(field, &event);
        QTest::qWait(100);
        EXPECT_TRUE(seen.isEmpty()) << seen.join("|").toStdString();
        EXPECT_EQ(openPopup(), nullptr);
        closePopups();
    }
}

// Every parameter's field shows its whole value, sign included, from one end of the
// parameter's limit to the other, and at the values a user reported cut.
TEST_F(RowFixture, FieldsShowTheWholeValueAcrossEachParametersLimit) {
    std::vector<ParamRow*> rows;
    for (Param p : numericParams()) rows.push_back(add<ParamRow>(p));
    window.resize(340, 1200);
    window.show();
    turns();
    for (ParamRow* row : rows) {
        const Range limit = paramLimit(row->param());
        for (const double v : {limit.lo, limit.hi, limit.lo + 0.25, limit.hi - 0.01, -4321.25, 233.63, -123.45}) {
            if (v < limit.lo || v > limit.hi) continue;
            live()->setValue(row->param(), v, 0);
            turns();
            EXPECT_TRUE(test::showsWhole(row->field(), v)) << row->label()->text().toStdString();
        }
    }
}

// Every row's label shows its whole text in its 64 points, in the pen and the stamp
// wording ("Opacity %" is wider than 64 points at the body size).
TEST_F(RowFixture, LabelsShowTheirWholeText) {
    std::vector<ParamRow*> rows;
    for (Param p : numericParams()) rows.push_back(add<ParamRow>(p));
    window.resize(340, 1200);
    window.show();
    for (LayerMode mode : {LayerMode::pen, LayerMode::stamp}) {
        live()->setMode(mode);
        turns();
        for (ParamRow* row : rows) {
            QLabel* label = row->label();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
            EXPECT_GE(label->font().pixelSize(), FittedLabel::kLeastTextSize);
            // A label that fits at its row's size keeps it.
            const QFont body = label->parentWidget()->font();
            if (QFontMetrics(body).horizontalAdvance(label->text()) <= label->contentsRect().width()) {
                EXPECT_EQ(label->font().pixelSize(), body.pixelSize()) << label->text().toStdString();
            }
        }
    }
}

// By keys alone: the Menu key on a row's focused field opens the row's menu. The X
// platform turns the key into a keyboard context menu event for the window, which Qt
// hands to the focused control: sent here as the platform sends it.
TEST_F(RowFixture, TheMenuKeyOnARowsFieldOpensItsKeyMenu) {
    ParamRow* row = add<ParamRow>(Param::posY);
    ASSERT_TRUE(showActive(&window));
    row->field()->setFocus(Qt::TabFocusReason);
    turns();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), window.mapToGlobal(QPoint()));
    QApplication::sendEvent(window.windowHandle(), &menuKey);
    turns();
    ASSERT_NE(openPopup(), nullptr);
    EXPECT_TRUE(menuLines(openPopup()).contains("Reset to Default")) << menuLines(openPopup()).join("|").toStdString();
    // It opens at the field, not wherever the pointer is.
    EXPECT_LT((openPopup()->geometry().topLeft() - row->field()->mapToGlobal(row->field()->rect().center())).manhattanLength(), 60);
    closePopups();
}
