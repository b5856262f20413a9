// Texts fitted to a room: the size of the field where the text's own ink fits, smaller
// only where it does not, the digits at the least size before a power of ten.
#include "editor/rules/FitText.h"
#include "editor/rules/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

using namespace orvane;

namespace {

QFont sized(QFont f, int px) {
    f.setPixelSize(px);
    return f;
}

// Made once the application exists: fonts need it.
QFont mono() { return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13); }
QFont sans() { return sized(QFont(), 13); }

} // namespace

// The room a text needs is its own: the advance and what its first and last glyphs reach
// past it, never the farthest reach of any glyph of the font (half a digit or more).
TEST(FitText, ATextNeedsTheRoomOfItsOwnInk) {
    for (const QFont& f : {mono(), sans()}) {
        for (const char* s : {"0.4", "1.5", "30", "-36000", "20000"}) {
            const QString text = QString::fromUtf8(s);
            const double advance = std::ceil(QFontMetricsF(f).horizontalAdvance(text));
            const Overhang o = textOverhang(text, f);
            EXPECT_EQ(inkWidth(text, f, TextRoom::advance), advance) << s;
            EXPECT_EQ(inkWidth(text, f), advance + std::ceil(o.left) + std::ceil(o.right)) << s;
            EXPECT_LE(inkWidth(text, f), advance + 2) << s << ": digits barely reach past their advance";
        }
    }
}

TEST(FitText, ShrinksOnlyWhatDoesNotFit) {
    const QFont kMono = mono(), kSans = sans();
    const QFont caption = sized(kMono, 10);
    const struct {
        QFont font;
        QString text;
        double spare; // room beyond the text's ink at the font's own size
        bool sameSize;
    } cases[] = {
        {kMono, "0.4", 0, true},  {kMono, "1.5", 5, true},   {kMono, "30", 0, true},
        {kMono, "-36000", 0, true}, {kSans, "0.4", 0, true}, {caption, "20000", 0, true},
        {kMono, "30", -1, false}, {kMono, "-36000", -1, false},
    };
    for (const auto& c : cases) {
        const double room = inkWidth(c.text, c.font) + c.spare;
        const FittedText fit = fitText({c.text}, c.font, room, 8);
        EXPECT_TRUE(fit.fits) << c.text.toStdString();
        EXPECT_EQ(fit.text, c.text);
        EXPECT_EQ(fit.font.pixelSize() == c.font.pixelSize(), c.sameSize) << c.text.toStdString() << " " << c.spare;
    }
}

// A frequency shows its digits, at a smaller size if it must, before a power of ten.
TEST(FitText, DigitsAtTheLeastSizeComeBeforeAPowerOfTen) {
    const QFont caption = sized(mono(), 10);
    for (const QLocale& l : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        const QStringList texts = numberTexts(20000, l);
        const double least = inkWidth(QStringLiteral("20000"), sized(caption, 8));
        const struct {
            double room;
            const char* text;
            bool smaller;
        } cases[] = {{inkWidth("20000", caption), "20000", false}, {least, "20000", true}, {least - 1, nullptr, true}};
        for (const auto& c : cases) {
            const FittedText fit = fitText(texts, caption, c.room, 8);
            if (c.text) {
                EXPECT_EQ(fit.text, QString::fromUtf8(c.text)) << c.room;
                EXPECT_EQ(fit.font.pixelSize() < 10, c.smaller) << c.room;
            } else {
                EXPECT_NE(fit.text, QStringLiteral("20000")) << c.room; // a shorter form, at any size
            }
        }
    }
}
