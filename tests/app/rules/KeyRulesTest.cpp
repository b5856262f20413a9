// The key rules as pure decisions: the Space rule on typed text, and what each key with
// each modifier set means while typing and while not.
#include "app/rules/KeyRules.h"
#include "editor/rules/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <optional>

using namespace orvane;
using KeyRules::Command;

TEST(KeyRules, SpacePlaysOnlyOnNumbersOrNothingTyped) {
    // No value means that nobody is typing, and Space plays. An empty string is different: a field
    // is being typed in but holds nothing, and the cases below expect Space not to play there.
    const std::optional<QString> nothing;
    EXPECT_TRUE(KeyRules::spacePlays(nothing));
    // Spaces and tabs around a number are allowed, a line break is not. One comma may stand for
    // the decimal point, but a second mark of either kind or a space between digits spoils the
    // number, and so does an exponent without digits or without a number before it. Words such as
    // "inf" and "nan" must not pass.
    const struct {
        const char* typed;
        bool plays;
    } cases[] = {
        {"24", true},      {" 24 ", true},    {"\t24\t", true},  {"2.5", true},     {"-30", true},
        {"+4", true},      {".5", true},      {"5.", true},      {"1e3", true},     {"2.5E-2", true},
        {"12a", false},    {"Pattern 1", false}, {"", false},   {"   ", false},    {"24\n", false},
        {"\n24", false},   {"2,5", true},     {",5", true},      {"2,5,1", false},  {"2.5,1", false},
        {"1 000", false},  {"e3", false},     {"1e", false},
        {".", false},      {"-", false},      {"inf", false},    {"nan", false},    {"0x10", false},
        {"--1", false},    {"1e+", false},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyRules::spacePlays(QString::fromUtf8(c.typed)), c.plays) << c.typed;
}

// What counts as a typed number is what a number field reads: in a locale with a decimal
// mark of its own (Arabic, "٫") or digits of its own, Space after such a number plays
// as it does after "2.5".
TEST(KeyRules, SpaceReadsANumberAsTheFieldsDoInTheirLocale) {
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    for (const QLocale& locale : {QLocale::c(), german, arabic, persian}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Joins plain digits with the locale's own decimal mark, "2.5" in the C locale and "2,5"
        // in the German one. The locale's own digits are tried separately below.
        const QString own = QStringLiteral("2") + locale.decimalPoint() + QStringLiteral("5");
        EXPECT_TRUE(KeyRules::spacePlays(own, locale)) << own.toStdString();
        EXPECT_EQ(KeyRules::decide(Qt::Key_Space, {}, own, locale).command, Command::playPause);
        const QString digits = locale.toString(24);
        EXPECT_TRUE(KeyRules::spacePlays(digits, locale)) << digits.toStdString();
        for (const char* typed : {"24", "2.5", "2,5", "-3", "1e3", "12a", "inf", "2.5,1", "1 000", ".", "Pattern"}) {
            const QString text = QString::fromUtf8(typed);
            // Compares with the number parser instead of a fixed answer, so the two must agree on
            // refusals as well as on numbers. A change to the parser alone cannot fail here as
            // long as the Space rule follows it.
            EXPECT_EQ(KeyRules::spacePlays(text, locale), parseNumber(text, locale).has_value()) << typed;
        }
    }
    // The same text is a number in one locale and not in the other, which shows that the locale
    // passed in decides. These two answers are fixed and do not lean on the parser.
    EXPECT_TRUE(KeyRules::spacePlays(QString::fromUtf8("2\u066b5"), arabic));
    EXPECT_FALSE(KeyRules::spacePlays(QString::fromUtf8("2\u066b5"), QLocale::c()));
}

TEST(KeyRules, DecisionsByKeyModifiersAndTyping) {
    const std::optional<QString> none;
    const std::optional<QString> number = QStringLiteral("24");
    const std::optional<QString> word = QStringLiteral("Pattern");
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const auto alt = Qt::AltModifier;
    const auto meta = Qt::MetaModifier;
    // While something is typed, the one row with a command is Space after a number, and it is also
    // the one that ends the typing. `frames` is 0 except for the arrows, which step by 1, or by 10
    // with Shift, negative to the left. The keypad modifier changes nothing: Left with Shift and
    // keypad still gives -10. Shift may join Ctrl+C, but Alt or Meta turns it into no command.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<QString> typed;
        Command command;
        int frames;
        bool endTyping;
    } cases[] = {
        {Qt::Key_Space, {}, none, Command::playPause, 0, false},
        {Qt::Key_Space, {}, number, Command::playPause, 0, true},
        {Qt::Key_Space, {}, word, Command::none, 0, false},
        {Qt::Key_Space, shift, none, Command::playPause, 0, false},
        {Qt::Key_Space, Qt::KeypadModifier, none, Command::playPause, 0, false},
        {Qt::Key_Space, ctrl, none, Command::none, 0, false},
        {Qt::Key_Space, alt, none, Command::none, 0, false},
        {Qt::Key_Right, {}, none, Command::stepFrames, 1, false},
        {Qt::Key_Left, {}, none, Command::stepFrames, -1, false},
        {Qt::Key_Right, shift, none, Command::stepFrames, 10, false},
        {Qt::Key_Left, shift | Qt::KeypadModifier, none, Command::stepFrames, -10, false},
        {Qt::Key_Right, {}, number, Command::none, 0, false},
        {Qt::Key_Right, meta, none, Command::none, 0, false},
        // Ctrl with an arrow goes on to the focused view of keys, which steps from key to key.
        {Qt::Key_Right, ctrl, none, Command::none, 0, false},
        {Qt::Key_Left, ctrl, none, Command::none, 0, false},
        {Qt::Key_M, {}, none, Command::addMarker, 0, false},
        {Qt::Key_M, shift, none, Command::addMarker, 0, false},
        {Qt::Key_M, {}, word, Command::none, 0, false},
        {Qt::Key_M, ctrl, none, Command::none, 0, false},
        {Qt::Key_M, meta, none, Command::none, 0, false},
        {Qt::Key_Delete, {}, none, Command::remove, 0, false},
        {Qt::Key_Backspace, {}, none, Command::remove, 0, false},
        {Qt::Key_Backspace, {}, word, Command::none, 0, false},
        {Qt::Key_C, ctrl, none, Command::copyKey, 0, false},
        {Qt::Key_C, ctrl | shift, none, Command::copyKey, 0, false},
        {Qt::Key_C, ctrl, word, Command::none, 0, false},
        {Qt::Key_C, ctrl | alt, none, Command::none, 0, false},
        {Qt::Key_C, ctrl | meta, none, Command::none, 0, false},
        {Qt::Key_C, {}, none, Command::none, 0, false},
        {Qt::Key_V, ctrl, none, Command::pasteKeys, 0, false},
        {Qt::Key_V, ctrl, number, Command::none, 0, false},
        {Qt::Key_X, ctrl, none, Command::none, 0, false},
        {Qt::Key_A, {}, none, Command::none, 0, false},
    };
    for (const auto& c : cases) {
        // No locale is passed, so the typed rows use just "24" and "Pattern", which do not hang on
        // a decimal mark.
        const auto d = KeyRules::decide(c.key, c.mods, c.typed);
        // The trace names the row in any failure below. The checks do not stop the test, so one
        // run reports all the rows that differ.
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << c.mods.toInt() << " typed "
                                        << c.typed.value_or("(none)").toStdString());
        EXPECT_EQ(d.command, c.command);
        EXPECT_EQ(d.frames, c.frames);
        EXPECT_EQ(d.endTyping, c.endTyping);
    }
}
