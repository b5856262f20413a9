// Texts quoted into messages are cut to a bounded length, never splitting a character.
#include "model/ShownText.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace orvane;

namespace {

qsizetype characters(const QString& s) { return s.toUcs4().size(); }

// A text, a bound and what is shown of the text within it.
struct Case {
    QString in;
    qsizetype max;
    QString out;
};

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two code units

} // namespace

TEST(ShownText, ShortTextsStayAndLongOnesKeepBothEnds) {
    const QString& emoji = kEmoji;
    const Case cases[] = {
        {"", 5, ""},
        {"abcde", 5, "abcde"},
        {"abcdef", 5, "ab\u2026ef"},
        {"abcdefg", 4, "ab\u2026g"},
        {"abc", 1, "\u2026"},
        // Five characters in ten code units fit five characters.
        {emoji + emoji + emoji + emoji + emoji, 5, emoji + emoji + emoji + emoji + emoji},
        {emoji + emoji + emoji + emoji + emoji + emoji, 5, emoji + emoji + "\u2026" + emoji + emoji},
        {"a" + emoji + emoji + "bcd", 4, "a" + emoji + "\u2026d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const QString got = boundedText(c.in, c.max);
        EXPECT_EQ(got, c.out);
        EXPECT_LE(characters(got), c.max);
        EXPECT_EQ(got.toUtf8().toStdString(), boundedText(c.in.toUtf8().toStdString(), static_cast<std::size_t>(c.max)));
    }
}

TEST(ShownText, FiveMillionDigitsBecomeAShortQuote) {
    const std::string digits(5'000'000, '7');
    const std::string cut = boundedText(digits);
    EXPECT_EQ(cut.size(), static_cast<std::size_t>(kQuotedTextMax - 1) + 3);
    EXPECT_EQ(cut.substr(0, 10), "7777777777");
    EXPECT_EQ(QString::fromStdString(cut).size(), kQuotedTextMax);
    EXPECT_EQ(boundedText(QString::fromStdString(digits)), QString::fromStdString(cut));
}

TEST(ShownText, BadUtf8IsCutBetweenBytesNeverInsideASequence) {
    // "é" (two bytes) and stray bytes that start no sequence, each counting as one.
    const std::string in = "\xC3\xA9\xFF\xC3\xA9\x80\xC3\xA9xyz";
    const std::string cut = boundedText(in, 5);
    EXPECT_EQ(cut, "\xC3\xA9\xFF\xE2\x80\xA6yz");
    // A sequence cut short by the end of the text stays as its bytes.
    EXPECT_EQ(boundedText(std::string("abcdef\xE2\x80"), 5), "ab\xE2\x80\xA6\xE2\x80");
}

TEST(ShownText, FileNamesAreTheLastPartBounded) {
    EXPECT_EQ(shownFileName("/some/where/Spiral.orvane"), "Spiral.orvane");
    const QString longName = QString(400, u'x') + ".orvane";
    const QString shown = shownFileName("/tmp/" + longName);
    EXPECT_EQ(shown.size(), kQuotedTextMax);
    EXPECT_TRUE(shown.endsWith("x.orvane"));
    EXPECT_TRUE(shown.startsWith("xxx"));
}

TEST(ShownText, NamesAreCutAtTheirEndNeverInsideACharacter) {
    const QString& emoji = kEmoji;
    const Case cases[] = {
        {"", 5, ""},
        {"abcde", 5, "abcde"},
        {"abcdef", 5, "abcd\u2026"},
        {"abc", 1, "\u2026"},
        // The cut would fall between the two halves of a character: the whole of it goes.
        {"abc" + emoji + "de", 5, "abc\u2026"},
        {"ab" + emoji + "def", 5, "ab" + emoji + "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const QString got = boundedStart(c.in, c.max);
        EXPECT_EQ(got, c.out);
        EXPECT_LE(got.size(), c.max);
    }
}

TEST(ShownText, ANameOfMegabytesBecomesItsStartAndAnEllipsis) {
    QString name = QStringLiteral("Spiral ");
    name.resize(64 << 20, u'n');
    const QString shown = boundedStart(name);
    EXPECT_EQ(shown.size(), kShownNameMax);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Spiral nnn")));
    EXPECT_TRUE(shown.endsWith(u'\u2026'));
    // A quote of it keeps both ends, at its own bound.
    const QString quoted = boundedText(name + QStringLiteral(" end"));
    EXPECT_EQ(quoted.size(), kQuotedTextMax);
    EXPECT_TRUE(quoted.startsWith(QStringLiteral("Spiral ")));
    EXPECT_TRUE(quoted.endsWith(QStringLiteral("n end")));
}
