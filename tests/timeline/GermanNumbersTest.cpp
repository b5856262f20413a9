// In a German locale the bottom panel writes its numbers as its number fields do, with a
// decimal comma: the ruler's ticks, a marker's help tip, the curves' value labels and the
// sound row's start, read from what the widgets paint and show.
#include "timeline/GraphCanvas.h"
#include "timeline/GraphPanel.h"
#include "timeline/RulerView.h"
#include "timeline/SoundLabelView.h"
#include "timeline/rules/MarkerFlags.h"
#include "timeline/rules/TimelineLayout.h"

#include "PaintedText.h"
#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QToolTip>

using namespace orvane;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

// The user's locale German, as LANG=de_DE.UTF-8 makes it, for the widgets made meanwhile.
class German : public ::testing::Test {
protected:
    German() { QLocale::setDefault(kGerman); }
    ~German() override { QLocale::setDefault(before_); }

    // The texts among `texts` that are decimal numbers written with a point.
    static QStringList withAPoint(const QStringList& texts) {
        return texts.filter(QRegularExpression(QStringLiteral("\\d\\.\\d")));
    }

private:
    QLocale before_;
};

} // namespace

TEST_F(German, TheRulersTicksAndAMarkersTipHaveADecimalComma) {
    ProjectModel p; // 10 s
    p.setMarkers({{QUuid::createUuid(), 3}});
    RulerView ruler(p);
    ruler.setPps(250); // a major tick every quarter second
    test::showAt(ruler, static_cast<int>(contentWidth(p.duration(), 250)), 22);
    const QStringList painted = test::paintedTexts(ruler);
    for (const char* label : {"0,00", "0,25", "0,50", "7,50", "10,00"})
        EXPECT_TRUE(painted.contains(QString::fromLatin1(label))) << label << " in " << painted.join(' ').toStdString();
    EXPECT_TRUE(withAPoint(painted).isEmpty()) << withAPoint(painted).join(' ').toStdString();

    const Rect flag = markerFlagRect(3, 250, 22);
    const QPoint onFlag = test::at(ruler.zeroX() + flag.x + flag.width / 2, flag.y + flag.height / 2);
    QHelpEvent help(QEvent::ToolTip, onFlag, ruler.mapToGlobal(onFlag));
    QApplication::sendEvent(&ruler, &help);
    EXPECT_EQ(QToolTip::text(), "Marker at 3,00s. Clips and keyframes snap to it.");
    QToolTip::hideText();
}

TEST_F(German, TheCurvesValueLabelsHaveADecimalComma) {
    ProjectModel p;
    LayerPtr layer = p.layers().front();
    layer->setTrack(Param::posX, {test::key(1, 0), test::key(3, 0.8)});
    GraphPanel panel(p);
    test::showAt(panel, 1172, 250);
    QApplication::processEvents();
    auto* canvas = panel.findChild<GraphCanvas*>();
    ASSERT_TRUE(canvas);
    const QStringList painted = test::paintedTexts(*canvas);
    EXPECT_TRUE(painted.contains(QStringLiteral("0,40"))) << painted.join(' ').toStdString();
    EXPECT_TRUE(painted.contains(QStringLiteral("0,00"))) << painted.join(' ').toStdString();
    EXPECT_TRUE(withAPoint(painted).isEmpty()) << withAPoint(painted).join(' ').toStdString();
}

TEST_F(German, TheSoundsStartHasADecimalComma) {
    ProjectModel p;
    p.setAudio(test::sound(5));
    p.setAudioStart(1.5);
    SoundLabelView view(p);
    test::showAt(view, 150, 44);
    QApplication::processEvents();
    EXPECT_EQ(view.startLabel()->text(), "starts at 1,50 s");
}
