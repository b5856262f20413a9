#include "timeline/KeyLabelView.h"
#include "timeline/LayerLabelView.h"
#include "timeline/SoundLabelView.h"
#include "timeline/rules/TimelineLayout.h"
#include "timeline/TrackOverlay.h"

#include "FieldProbe.h"
#include "PaintedText.h"
#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

using namespace orvane;
using test::at;

TEST(TrackOverlay, LinesForMarkersAndThePlayheadThatTakeNoClicks) {
    ProjectModel p;
    p.setMarkers({{QUuid::createUuid(), 3}});
    p.seek(6);
    QWidget host;
    TrackOverlay overlay(p, &host);
    overlay.setPps(100);
    test::showAt(host, 1014, 80);
    overlay.setGeometry(0, 0, 1014, 80);
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    QApplication::processEvents();
    QImage img = test::grabbed(host);
    // The 1.5-point line covers three quarters of the pixels either side of x 600.
    auto nearPlayhead = [&](int x) {
        return std::min(test::distance(img.pixel(x - 1, 40), theme::playheadColor()),
                        test::distance(img.pixel(x, 40), theme::playheadColor())) < 100;
    };
    EXPECT_TRUE(nearPlayhead(600));
    const QRgb marker = img.pixel(300, 40);
    EXPECT_GT(qRed(marker), qBlue(marker) + 40);        // the marker's yellow at 0.45
    EXPECT_FALSE(nearPlayhead(450));

    // The strips the playhead leaves and enters are repainted.
    p.seek(4.5);
    QApplication::processEvents();
    img = test::grabbed(host);
    EXPECT_TRUE(nearPlayhead(450));
    EXPECT_FALSE(nearPlayhead(600));
    EXPECT_TRUE(overlay.playheadStrip(4.5).contains(QPointF(450, 10)));
}

TEST(LayerLabel, NameColourSelectionAndClick) {
    ProjectModel p;
    auto layer = std::make_shared<LayerModel>();
    layer->setName(QStringLiteral("<b>Loud</b> & clear"));
    layer->setColorA({1, 0, 0, 1});
    p.appendLayer(layer);
    LayerLabelView view(p, layer->id());
    test::showAt(view, 300, 26);
    EXPECT_EQ(view.shownName(), "<b>Loud</b> & clear");
    QImage img = test::grabbed(view);
    EXPECT_LT(test::distance(img.pixel(12, 13), QColor(255, 0, 0)), 40);   // the dot
    const int unselected = qGray(img.pixel(290, 5));
    test::click(view, at(100, 13));
    EXPECT_EQ(p.selectedID(), layer->id());
    QApplication::processEvents();
    EXPECT_GT(qGray(test::grabbed(view).pixel(290, 5)), unselected);

    // Replaced under the same id (undo, open): the new object's name shows.
    auto replacement = std::make_shared<LayerModel>(layer->id());
    replacement->setName(QStringLiteral("Again"));
    p.setLayers({replacement});
    QApplication::processEvents();
    EXPECT_EQ(view.shownName(), "Again");
}

// A name cut to the label column shows whole in a tooltip (plain text); one that fits
// has none. A right-to-left name is cut at its own end: the "…" is its leftmost mark.
TEST(LayerLabel, ACutNameShowsWholeInATooltipAndEndsAtItsOwnEnd) {
    ProjectModel p;
    auto layer = std::make_shared<LayerModel>();
    const QString longName = QStringLiteral("<i>Spiral</i> with a name that runs past the label column");
    layer->setName(longName);
    p.appendLayer(layer);
    LayerLabelView view(p, layer->id());
    test::showAt(view, 150, 26);
    const auto tip = [&] {
        QToolTip::hideText(); // it fades: wait until it is gone
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at(60, 13);
        QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
        QCoreApplication::sendEvent(&view, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(view.shownName().endsWith(QChar(0x2026)));
    EXPECT_EQ(tip(), Qt::convertFromPlainText(longName, Qt::WhiteSpaceNormal));

    const QString hebrew = QStringLiteral("\u05E9\u05DB\u05D1\u05D4 \u05E2\u05DD \u05E9\u05DD \u05D0\u05E8\u05D5\u05DA "
                                          "\u05DE\u05D0\u05D5\u05D3 \u05DE\u05D0\u05D5\u05D3 \u05DE\u05D0\u05D5\u05D3");
    layer->setName(hebrew);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(tip(), Qt::convertFromPlainText(hebrew, Qt::WhiteSpaceNormal));
    // Where the name is drawn (right of the dot), its leftmost mark is a dot of the "…".
    const QImage img = test::grabbed(view).copy(24, 0, 150 - 24, 26);
    // Ink: far from the ground at the row's end, which the name never reaches.
    const auto ink = [&](int x, int y) { return std::abs(qGray(img.pixel(x, y)) - qGray(img.pixel(img.width() - 2, y))) > 60; };
    int first = -1;
    for (int x = 0; x < img.width() && first < 0; ++x)
        for (int y = 2; y < 23; ++y)
            if (ink(x, y)) {
                first = x;
                break;
            }
    ASSERT_GE(first, 0);
    int top = 26, bottom = -1;
    for (int x = first; x < first + 2; ++x)
        for (int y = 2; y < 23; ++y)
            if (ink(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LE(bottom - top, 2) << "the leftmost mark is " << bottom - top + 1 << " rows tall";

    layer->setName(QStringLiteral("Short"));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(tip(), QString());
    QToolTip::hideText();
}

// A name of tens of megabytes from a file: the label paints its start, cut at its end
// within the column, its tooltip shows a bounded part, and the layer keeps the whole name.
TEST(LayerLabel, ANameOfMegabytesShowsItsStartCutAndItsTooltipIsBounded) {
    const test::QtWarnings warnings;
    ProjectModel p;
    auto layer = std::make_shared<LayerModel>();
    const QString name = test::nameOfMegabytes(QStringLiteral("Spiral "));
    layer->setName(name);
    p.appendLayer(layer);
    LayerLabelView view(p, layer->id());
    test::showAt(view, 150, 26);
    const QStringList painted = test::paintedTexts(view);
    ASSERT_EQ(painted.size(), 1);
    EXPECT_TRUE(painted[0].startsWith(QStringLiteral("Spiral n"))) << painted[0].left(40).toStdString();
    EXPECT_TRUE(painted[0].endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(theme::font(theme::TextStyle::callout)).horizontalAdvance(painted[0]), 150);

    const QPoint at(60, 13);
    QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
    QCoreApplication::sendEvent(&view, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_LT(QToolTip::text().size(), 600);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Spiral n")));
    QToolTip::hideText();
    EXPECT_EQ(layer->name().size(), name.size());
    EXPECT_EQ(warnings.seen(), QStringList());
}

TEST(KeyLabel, TheLoopButtonCyclesAndShowsTheMode) {
    ProjectModel p;
    LayerModel& layer = *p.layers()[0];
    layer.setTrack(Param::colorA, {test::colorKey(1, {})});
    layer.setLoopMode(Param::colorA, LoopMode::continue_);   // as a file may hold
    KeyLabelView view(p, layer.id(), Param::colorA);
    test::showAt(view, 150, 20);
    EXPECT_EQ(view.labelText(), "Color A");
    EXPECT_EQ(view.loopButton()->toolTip(), "After the last keyframe: Continue Forever. Click to change.");
    const QPoint button = view.loopButton()->geometry().center();
    EXPECT_GT(button.x(), 120);
    std::vector<LoopMode> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(view.loopButton(), Qt::LeftButton);
        seen.push_back(layer.loopMode(Param::colorA));
    }
    EXPECT_EQ(seen, (std::vector<LoopMode>{LoopMode::loop, LoopMode::pingPong, LoopMode::off, LoopMode::loop}));
    QApplication::processEvents();
    EXPECT_EQ(view.loopButton()->toolTip(), "After the last keyframe: Repeat. Click to change.");

    layer.setMode(LayerMode::stamp);
    KeyLabelView r0(p, layer.id(), Param::R0);
    EXPECT_EQ(r0.labelText(), "Size");
}

TEST(SoundLabel, NameStartAndRemove) {
    ProjectModel p;
    auto s = test::sound(5);
    s->path = QStringLiteral("/music/<b>a very long name of a sound file that cannot fit here.wav");
    p.setAudio(s);
    p.setBands({AudioBand::presets()[0]});
    SoundLabelView view(p);
    test::showAt(view, 150, 44);
    QApplication::processEvents();
    EXPECT_EQ(view.nameLabel()->textFormat(), Qt::PlainText);
    const QString shown = view.nameLabel()->text();
    EXPECT_GT(view.nameLabel()->width(), 50);
    EXPECT_TRUE(shown.startsWith("<b>a")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("re.wav")) << "shown: " << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));   // cut in the middle
    EXPECT_TRUE(view.startLabel()->isHidden());

    p.setAudioStart(1.5);
    QApplication::processEvents();
    EXPECT_EQ(view.startLabel()->text(), "starts at 1.50 s");
    EXPECT_FALSE(view.startLabel()->isHidden());

    p.setMediaClock([] { return 0.0; });
    p.seek(0);
    p.play();
    EXPECT_EQ(view.removeButton()->toolTip(), "Remove the audio");
    QTest::mouseClick(view.removeButton(), Qt::LeftButton);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.audio(), nullptr);
    EXPECT_EQ(p.audioOffset(), 0);
    EXPECT_EQ(p.bands().size(), 1u);
}

// The start line keeps its sign and its " s" at every offset a project may hold: the
// label shrinks its text, then falls back on a power of ten, and never paints it cut.
TEST(SoundLabel, TheStartLineShowsWholeAtEveryOffset) {
    ProjectModel p;
    p.setAudio(test::sound(5));
    SoundLabelView view(p);
    test::showAt(view, 150, 44);
    const double offsets[] = {1.5, -1.5, -4.9, -123.45, 599.99, -599.99, -3599.99, 86399.5, -1e9, 1e300, -1e300};
    for (const double o : offsets) {
        p.setAudioOffset(o);
        QApplication::processEvents();
        QLabel* start = view.startLabel();
        ASSERT_FALSE(start->isHidden()) << o;
        const QString text = start->text();
        ASSERT_TRUE(text.startsWith("starts at ") && text.endsWith(" s")) << text.toStdString();
        const auto value = parseNumber(text.mid(10, text.size() - 12), QLocale::c());
        ASSERT_TRUE(value) << text.toStdString();
        EXPECT_EQ(std::signbit(*value), std::signbit(o)) << text.toStdString();
        EXPECT_NEAR(*value / o, 1, 0.5) << text.toStdString();
        // Inside the label, which lies inside the row left of the remove button.
        EXPECT_LE(start->geometry().right(), view.removeButton()->geometry().left()) << o;
        const QImage image = start->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto ink = test::inkColumns(image);
        ASSERT_TRUE(ink) << o;
        EXPECT_LT(ink->second, image.width() - 1) << text.toStdString() << " is cut at the right";
        // The faint grey of the line loses an edge pixel or two at the threshold; a cut
        // character loses more.
        EXPECT_GE(ink->second - ink->first + 4, test::inkWidthAlone(text, start->font())) << text.toStdString();
    }
}
