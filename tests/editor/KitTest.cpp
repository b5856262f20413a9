// The editor kit: user defaults with their overlay and the icon table.
#include "editor/Icons.h"
#include "editor/Prefs.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cmath>
#include <limits>

using namespace orvane;

TEST(Prefs, OverlayWinsAndMemoryOnlyNeverWrites) {
    auto& prefs = Prefs::shared();
    prefs.setMemoryOnly(false);
    int signalled = 0;
    auto c = QObject::connect(&prefs, &Prefs::changed, [&](const QString& k) {
        if (k == "kit.a") ++signalled;
    });
    prefs.setValue("kit.a", 5);
    prefs.sync();
    QSettings file(QSettings::IniFormat, QSettings::UserScope, "Orvane", "Orvane");
    EXPECT_EQ(file.value("kit.a").toInt(), 5);
    prefs.setOverlay("kit.a", 7);
    EXPECT_EQ(prefs.value("kit.a").toInt(), 7);
    prefs.setValue("kit.a", 9); // a key in the overlay stays in memory
    prefs.sync();
    file.sync();
    EXPECT_EQ(file.value("kit.a").toInt(), 5);
    EXPECT_EQ(prefs.value("kit.a").toInt(), 9);
    EXPECT_EQ(signalled, 3);
    QObject::disconnect(c);

    prefs.setMemoryOnly(true);
    prefs.setValue("kit.b", "x");
    prefs.sync();
    file.sync();
    EXPECT_FALSE(file.contains("kit.b"));
    EXPECT_EQ(prefs.stringValue("kit.b", ""), "x");
    prefs.setMemoryOnly(false);
}

TEST(Prefs, StoredTimelineHeight) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QVariant stored;
        double expected;
    } cases[] = {
        {QVariant(), 250}, {60.0, 60}, {600.0, 600}, {0.0, 0}, {-1.0, 250},
        {std::nan(""), 250}, {inf, 250}, {QString("tall"), 250}, {QString("300"), 300},
    };
    for (const auto& c : cases) {
        Prefs::shared().setOverlay("timelineHeight", c.stored);
        EXPECT_EQ(storedTimelineHeight(), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(Icons, EverySymbolTheEditorUsesHasAnIcon) {
    for (const char* s : {"plus", "minus", "eye", "eye.slash", "stopwatch", "diamond", "diamond.fill",
                          "waveform", "play.fill", "pause.fill", "repeat", "trash", "checkmark",
                          "chevron.right", "dice", "square.and.arrow.up", "square.dashed", "infinity",
                          "arrow.left.arrow.right", "arrow.right.to.line", "backward.end.fill", "bookmark.fill",
                          "bookmark.slash", "plus.magnifyingglass", "minus.magnifyingglass"}) {
        EXPECT_TRUE(icons::known(s)) << s;
        EXPECT_FALSE(icons::icon(s).pixmap(16, 16).isNull()) << s;
    }
    EXPECT_TRUE(icons::icon("no.such.symbol").isNull());
}

namespace {

// The ink of an icon at `size` pixels: which pixels are drawn.
std::vector<bool> ink(const char* symbol, int size) {
    const QImage image = icons::icon(symbol).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<bool> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.push_back(qAlpha(image.pixel(x, y)) > 100);
    return out;
}

} // namespace

// "xmark" is a cross: the same mirrored left to right, drawn through its middle (the
// theme's "clear" icon, a backspace key, is neither).
TEST(Icons, TheCrossIsACross) {
    const QImage image = icons::icon("xmark").pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage mirrored = image.mirrored(true, false);
    int same = 0, drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool a = qAlpha(image.pixel(x, y)) > 100, b = qAlpha(mirrored.pixel(x, y)) > 100;
            drawn += a;
            same += a && b;
        }
    ASSERT_GT(drawn, 10);
    EXPECT_GE(same, drawn * 9 / 10);
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 100);
}

// "repeat" and "back and forth" (arrow.left.arrow.right) tell apart at the sizes the
// curves list and the timeline draw them: most of their ink lies in different places.
TEST(Icons, RepeatAndBackAndForthLookDifferent) {
    for (int size : {8, 12, 16}) {
        const auto a = ink("repeat", size), b = ink("arrow.left.arrow.right", size);
        ASSERT_EQ(a.size(), b.size());
        int both = 0, either = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            both += a[i] && b[i];
            either += a[i] || b[i];
        }
        ASSERT_GT(either, 0);
        EXPECT_LT(double(both) / either, 0.5) << size << " px: " << both << " of " << either << " alike";
    }
}
