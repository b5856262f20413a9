// The windowed program on a private X server with a German locale: the ruler, the curves'
// value labels and the node editor's cards show decimal commas, as its number fields do.
// What the program shows is measured against a twin of its window, drawn once in German
// and once with the numbers of the C locale: the program's picture must be the German one.
#include "WindowTwin.h"

#include "GermanLocale.h"
#include "PaintedText.h"

#include "editor/SegmentedControl.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"
#include "soundlinks/NodeCard.h"
#include "soundlinks/NodeEditor.h"
#include "soundlinks/rules/NodeRules.h"
#include "timeline/GraphCanvas.h"
#include "timeline/RulerView.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TransportBar.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

class GermanWindow : public WindowTwinTest {
protected:
    void TearDown() override {
        QLocale::setDefault(before_);
        WindowTwinTest::TearDown();
    }

    // The program and its twin in German, on a demo whose timeline is 2 s long (ruler
    // labels every quarter second), whose first layer moves X from 0 to 0.8 (the curves'
    // labels every 0.2) and with a band whose sensitivity is 1 and floor 0.35, linked to
    // that layer's rotation by 0.35.
    void startGerman() {
        const QString locales = test::germanLocaleFolder(dir.filePath(QStringLiteral("locales")));
        if (locales.isEmpty()) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
        test::useGermanLocale(settings, locales);
        QLocale::setDefault(kGerman);
        startBoth(QStringLiteral("Zahlen"), QSize(1040, 700), [](ProjectModel& p) {
            p.setDuration(2);
            p.layers().front()->setTrack(Param::posX, {Keyframe{QUuid::createUuid(), 0, 0, Ease::linear, {}, {}},
                                                       Keyframe{QUuid::createUuid(), 2, 0.8, Ease::linear, {}, {}}});
            AudioBand band = AudioBand::presets()[0];
            band.gain = 1;
            band.floor = 0.35;
            const QUuid id = addBand(p, band).id;
            const LinkTarget rotation = LinkTarget::layer(p.layers().front()->id(), Param::rotation);
            nodes::setLinkAmount(p, link(p, id, rotation).id, 0.35);
        });
        x->moveTo(window, QPoint(1100, 760)); // no help tip over what is measured
    }

    // Shows the bottom panel's editor `index` (Timeline, Curves, Audio Links) in both.
    void showEditor(int index) {
        auto* panel = twin->findChild<TimelinePanel*>();
        ASSERT_TRUE(panel);
        QToolButton* button = panel->transportBar()->modePicker()->button(index);
        x->click(window, centre(button));
        QTest::mouseClick(button, Qt::LeftButton);
        x->moveTo(window, QPoint(1100, 760));
    }

    // Whether the program draws `w` as its German twin does, and not as the twin draws it
    // with the numbers of the C locale: where those two pictures differ (the numbers), the
    // program's pixels are nearer the German ones, nine in ten of them at least.
    ::testing::AssertionResult showsGerman(QWidget* w) {
        // The part of it the window shows (a card may lie partly below the view).
        const QRect seen = w->visibleRegion().boundingRect();
        const QRect place(at(w, seen.topLeft()), seen.size());
        if (place.isEmpty()) return ::testing::AssertionFailure() << "it is not shown";
        const auto drawn = [&] { return twin->grab(place).toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage german = drawn();
        w->setLocale(QLocale::c());
        const QImage c = drawn();
        w->unsetLocale();
        const auto apart = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        };
        int numbers = 0, likeGerman = 0;
        const bool isGerman = QTest::qWaitFor([&] {
            const QImage shown = x->grab(window, place);
            if (shown.size() != german.size()) return false;
            numbers = likeGerman = 0;
            for (int y = 0; y < german.height(); ++y)
                for (int xx = 0; xx < german.width(); ++xx) {
                    const QRgb g = german.pixel(xx, y), k = c.pixel(xx, y), s = shown.pixel(xx, y);
                    if (apart(g, k) <= 24) continue;
                    ++numbers;
                    likeGerman += apart(s, g) < apart(s, k) ? 1 : 0;
                }
            return numbers >= 3 && likeGerman * 10 >= numbers * 9;
        }, kWindowWaitMs);
        if (isGerman) return ::testing::AssertionSuccess();
        if (numbers < 3) return ::testing::AssertionFailure() << "the twin draws it alike in both locales";
        return ::testing::AssertionFailure() << "of the " << numbers << " pixels where the numbers differ, "
                                             << likeGerman << " are like the German twin's";
    }

    // The texts `w` paints that are decimal numbers, with a comma and with a point.
    static QStringList numbersWith(QWidget* w, const char* mark) {
        return test::paintedTexts(*w).filter(
            QRegularExpression(QStringLiteral("\\d") + QRegularExpression::escape(QLatin1String(mark)) + QStringLiteral("\\d")));
    }

private:
    QLocale before_;
};

QWidget* visibleOf(const QList<RulerView*>& rulers) {
    for (RulerView* r : rulers)
        if (r->isVisible()) return r;
    return nullptr;
}

} // namespace

TEST_F(GermanWindow, TheRulerTheCurvesAxisAndTheBandCardsShowDecimalCommas) {
    startGerman();
    if (IsSkipped() || HasFatalFailure()) return;

    QWidget* ruler = visibleOf(twin->findChildren<RulerView*>());
    ASSERT_TRUE(ruler);
    EXPECT_TRUE(numbersWith(ruler, ",").contains(QStringLiteral("0,25")));
    EXPECT_TRUE(numbersWith(ruler, ".").isEmpty()) << numbersWith(ruler, ".").join(' ').toStdString();
    EXPECT_TRUE(showsGerman(ruler)) << "the ruler";

    showEditor(1);
    GraphCanvas* curves = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (curves = twin->findChild<GraphCanvas*>()) && curves->isVisible() &&
               numbersWith(curves, ",").contains(QStringLiteral("0,40"));
    }, kWindowWaitMs)) << (curves ? test::paintedTexts(*curves).join(' ').toStdString() : "no curves");
    EXPECT_TRUE(numbersWith(curves, ".").isEmpty()) << numbersWith(curves, ".").join(' ').toStdString();
    EXPECT_TRUE(showsGerman(curves)) << "the curves' value labels";

    showEditor(2);
    nodes::NodeEditor* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = twin->findChild<nodes::NodeEditor*>()) != nullptr; }, kWindowWaitMs));
    editor->canvas()->flush();
    QWidget* band = editor->canvas()->card(nodes::bandKey(project->bands().front().id));
    QWidget* layerCard = editor->canvas()->card(nodes::layerKey(project->layers().front()->id()));
    ASSERT_TRUE(band && layerCard);
    const QStringList bandNumbers = numbersWith(band, ",");
    EXPECT_TRUE(bandNumbers.contains(QStringLiteral("1,0\u00D7")) && bandNumbers.contains(QStringLiteral("0,35")))
        << bandNumbers.join(' ').toStdString();
    EXPECT_TRUE(numbersWith(layerCard, ",").contains(QStringLiteral("+0,35")));
    EXPECT_TRUE(showsGerman(band)) << "the band card";
    EXPECT_TRUE(showsGerman(layerCard)) << "the layer's card";
}
