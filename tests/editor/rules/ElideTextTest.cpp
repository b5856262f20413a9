// Names cut to their room: whole when they fit, cut at their own end with "…", a target's
// parameter kept whole, right-to-left names isolated, tooltips as plain text.
#include "editor/rules/ElideText.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

using namespace orvane;

namespace {

QFont font() {
    QFont f;
    f.setPixelSize(12);
    return f;
}

double width(const QString& s) { return QFontMetricsF(font()).horizontalAdvance(s); }

const QString kEllipsis = QStringLiteral("\u2026");
const QString kHebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D2\u05D3\u05D5\u05DC \u05DE\u05D0\u05D5\u05D3");

} // namespace

TEST(ElideText, NamesFitWholeOrLoseTheirEndToAnEllipsis) {
    const QString name = QStringLiteral("A very long layer name indeed");
    const struct {
        double room;
        bool whole;
    } cases[] = {{width(name), true}, {width(name) + 10, true}, {width(name) - 1, false}, {60, false}, {2, false}};
    for (const auto& c : cases) {
        const QString shown = elidedName(name, font(), c.room);
        if (c.whole) {
            EXPECT_EQ(shown, name) << c.room;
            continue;
        }
        EXPECT_TRUE(shown.endsWith(kEllipsis)) << c.room;
        EXPECT_TRUE(name.startsWith(shown.chopped(1))) << c.room;
        if (shown != kEllipsis) {
            EXPECT_LE(width(shown), c.room) << c.room;
        }
    }
}

// A target keeps " · Phase" whole and cuts the layer's name; a screen target or one
// without a separator is cut as a name.
TEST(ElideText, TargetsKeepTheirParameterWhole) {
    const QString target = QStringLiteral("Layer with a name far too long for the bar \u00B7 Phase");
    const QString parameter = QStringLiteral(" \u00B7 Phase");
    for (const double room : {width(target), 200.0, 120.0, 60.0, 10.0}) {
        const QString shown = elidedTarget(target, font(), room);
        EXPECT_TRUE(shown.endsWith(parameter)) << room;
        if (room >= width(target)) {
            EXPECT_EQ(shown, target);
            continue;
        }
        const QString name = shown.chopped(parameter.size());
        EXPECT_TRUE(name.endsWith(kEllipsis)) << room;
        EXPECT_TRUE(target.startsWith(name.chopped(1))) << room;
        if (name != kEllipsis) {
            EXPECT_LE(width(shown), room) << room;
        }
    }
    // The last " · " parts the name from the parameter: a name may hold one.
    const QString dotted = QStringLiteral("a \u00B7 b and a long tail of words \u00B7 Scale");
    EXPECT_TRUE(elidedTarget(dotted, font(), 90).endsWith(QStringLiteral(" \u00B7 Scale")));
    EXPECT_TRUE(elidedTarget(QStringLiteral("rawParameterTextThatIsLong"), font(), 40).endsWith(kEllipsis));
}

// A right-to-left name keeps its first letters and is held in an isolate, so the
// ellipsis goes to its end (its left) in a left-to-right line.
TEST(ElideText, RightToLeftNamesAreCutAtTheirOwnEnd) {
    const QString shown = elidedName(kHebrew, font(), width(kHebrew) / 2);
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown.front(), QChar(0x2068));
    EXPECT_EQ(shown.back(), QChar(0x2069));
    const QString inner = shown.mid(1, shown.size() - 2);
    EXPECT_TRUE(inner.endsWith(kEllipsis));
    EXPECT_TRUE(kHebrew.startsWith(inner.chopped(1)));
    EXPECT_EQ(elidedName(kHebrew, font(), width(kHebrew)), kHebrew) << "a name that fits is left alone";
    const QString target = elidedTarget(kHebrew + QStringLiteral(" \u00B7 Phase"), font(), width(kHebrew));
    EXPECT_TRUE(target.endsWith(QStringLiteral("\u2069 \u00B7 Phase")));
}

TEST(ElideText, ToolTipsArePlainAndBounded) {
    EXPECT_EQ(plainToolTip(QStringLiteral("<b>x</b> & y")), QStringLiteral("<p>&lt;b&gt;x&lt;/b&gt; &amp; y</p>"));
    EXPECT_LT(plainToolTip(QString(5000, u'n')).size(), 600);
}

// A name of tens of megabytes (a project file may hold one) is cut before it is measured:
// its start shows, cut at its end, in every room; Qt's own line layout would give up on it
// and show nothing but the ellipsis.
TEST(ElideText, ANameOfMegabytesShowsItsStartCutInEveryRoom) {
    QString name = QStringLiteral("Spiral ");
    name.resize(48 << 20, u'n');
    for (const double room : {150.0, 2000.0, 1e7}) {
        SCOPED_TRACE(room);
        const QString shown = elidedName(name, font(), room);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Spiral n"))) << shown.left(40).toStdString();
        EXPECT_TRUE(shown.endsWith(kEllipsis));
        EXPECT_LE(width(shown), room);
        const QString target = elidedTarget(name + QStringLiteral(" \u00B7 Scale"), font(), room);
        EXPECT_TRUE(target.startsWith(QStringLiteral("Spiral n"))) << target.left(40).toStdString();
        EXPECT_TRUE(target.endsWith(QStringLiteral("\u2026 \u00B7 Scale"))) << target.right(40).toStdString();
    }
    // What the tooltip shows of it is bounded too, its start first.
    const QString tip = plainToolTip(name);
    EXPECT_LT(tip.size(), 600);
    EXPECT_TRUE(tip.contains(QStringLiteral("Spiral n")));
}
