// The number field: the whole value at every width, and the real widget driven by key
// clicks (commit on Return and on focus loss, the end of typing a turn later with the
// field at rest, refreshes that never overwrite typing nor write back, a decimal-comma
// locale).
#include "FieldProbe.h"
#include "editor/NumberField.h"
#include "editor/Theme.h"
#include "editor/Typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

using namespace orvane;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

void turn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Every field width the editor uses, at values from zero to the largest a double holds:
// the whole text shows, sign included, never a cut one.
TEST(NumberFieldFit, ShowsTheWholeValueAtEveryWidth) {
    theme::apply(*qApp); // light digits on the field's dark ground
    const double values[] = {0,       -0.5,     2.68,     -4321.25, 4321.25, -36000,   35999.99, 233.63,
                             -123.45, 1e308,    -1e308,   1.7976931348623157e308,     -2.5e-7,  123456789.12,
                             -8192,   16000.75, -5000,    99999.99};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    double value = 0;
    std::vector<NumberField*> fields;
    for (int width : {46, 52, 58, 60, 62, 64}) {
        fields.push_back(new NumberField([&value] { return value; }, [](double) {}, width));
        layout->addWidget(fields.back());
    }
    window.show();
    for (const double v : values) {
        value = v;
        for (NumberField* f : fields) {
            f->refresh();
            EXPECT_TRUE(test::showsWhole(f, v)) << "width " << f->width();
            EXPECT_GE(f->font().pixelSize(), NumberField::kLeastTextSize);
        }
    }
    // Where it fits, the text is the exact two-decimal one at the full size.
    value = 2.68;
    fields[3]->refresh();
    EXPECT_EQ(fields[3]->text(), "2.68");
    EXPECT_EQ(fields[3]->font().pixelSize(), 13);
}

// A text that fits at the field's own size is drawn at that size, like its neighbours:
// the fields of the look rows (46), the frame rate (34), the parameter rows (58) and the
// band's frequencies (44, caption digits).
TEST(NumberFieldFit, TextThatFitsKeepsTheFieldsSize) {
    theme::apply(*qApp);
    const QFont body = theme::monoDigits(theme::TextStyle::body);
    const QFont caption = theme::monoDigits(theme::TextStyle::caption);
    const struct {
        int width;
        QFont font;
        double value;
        const char* shown;
    } cases[] = {{46, body, 0.4, "0.4"},   {46, body, 1.5, "1.5"},          {34, body, 30, "30"},
                 {58, body, -36000, "-36000"}, {46, body, 0.05, "0.05"}, {44, caption, 20000, "20000"},
                 {50, caption, 19999, "19999"}};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    double value = 0;
    std::vector<NumberField*> fields;
    for (const auto& c : cases) {
        auto* f = new NumberField([&value] { return value; }, [](double) {}, c.width);
        f->setFont(c.font);
        layout->addWidget(f);
        fields.push_back(f);
    }
    window.show();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        value = c.value;
        fields[i]->refresh();
        EXPECT_EQ(fields[i]->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(fields[i]->font().pixelSize(), c.font.pixelSize()) << c.shown << " in " << c.width;
        EXPECT_TRUE(test::showsWhole(fields[i], c.value)) << c.shown;
        // What is painted is as wide as the text alone at the field's own size.
        const QImage image = fields[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto ink = test::inkColumns(image, 0.2, 0.8);
        ASSERT_TRUE(ink) << c.shown;
        EXPECT_NEAR(ink->second - ink->first + 1, test::inkWidthAlone(QString::fromUtf8(c.shown), c.font), 1) << c.shown;
    }
}

// A field with room for a frequency's digits only at the least size shows the digits
// there, never a power of ten ("2E4" in German), in either locale.
TEST(NumberFieldFit, DigitsFitAtTheLeastSizeBeforeAPowerOfTen) {
    theme::apply(*qApp);
    const QFont caption = theme::monoDigits(theme::TextStyle::caption);
    double value = 20000;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new NumberField([&value] { return value; }, [](double) {}, 38);
    field->setFont(caption);
    layout->addWidget(field);
    window.show();
    for (const QLocale& locale : {QLocale::c(), kGerman}) {
        field->setLocale(locale);
        for (const double v : {20000.0, 19999.0, -2000.0}) {
            value = v;
            field->refresh();
            EXPECT_EQ(field->text(), QString::number(v)) << v << " " << locale.name().toStdString();
            EXPECT_LT(field->font().pixelSize(), caption.pixelSize());
            EXPECT_TRUE(test::showsWhole(field, v));
        }
    }
}

namespace {

// A window holding a number field bound to `value` and a plain line edit to move to.
class FieldWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        field = new NumberField([this] { return value; },
                                [this](double v) {
                                    ++writes;
                                    value = v;
                                },
                                80);
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void typeInto(const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    double value = 2.678;
    int writes = 0;
    QWidget window;
    NumberField* field = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(FieldWindow, ShowsTheValueAtItsWidth) {
    EXPECT_EQ(field->text(), "2.68");
    EXPECT_EQ(field->width(), 80);
    EXPECT_EQ(writes, 0);
}

TEST_F(FieldWindow, ReturnCommitsThenEndsTypingOnALaterTurnTheFieldAtRest) {
    typeInto("12");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(typedText(&window).has_value()) << "typing ends only on a later turn";
    turn();
    EXPECT_FALSE(typedText(&window).has_value());
    // The field keeps the focus, at rest: the keyboard is still there.
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(isResting(field));
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(writes, 1) << "the end of typing writes nothing more";
}

// A field at rest shows its value as one without the focus does (a refresh reaches it),
// and starts typing again at a key that types, Backspace or a click, its whole text
// replaced; leaving it ends the rest.
TEST_F(FieldWindow, AFieldAtRestShowsItsValueAndTypesAgainAtAKey) {
    typeInto("12");
    QTest::keyClick(field, Qt::Key_Return);
    turn();
    ASSERT_TRUE(isResting(field));
    value = 9.5;
    field->refresh();
    EXPECT_EQ(field->text(), "9.5");
    // Painted as an unfocused field paints it: the same picture inside the focus ring.
    const QRect inside = field->rect().adjusted(4, 4, -4, -4);
    const QImage resting = field->grab(inside).toImage();
    other->setFocus();
    EXPECT_FALSE(isResting(field));
    EXPECT_EQ(field->grab(inside).toImage(), resting);

    const struct {
        const char* name;
        std::function<void()> wake;
        const char* typed;
        double stored;
    } cases[] = {{"a digit", [this] { QTest::keyClicks(field, "7"); }, "7", 7},
                 {"Backspace", [this] {
                      QTest::keyClick(field, Qt::Key_Backspace);
                      QTest::keyClicks(field, "3");
                  }, "3", 3},
                 {"a click", [this] {
                      QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
                      field->selectAll();
                      QTest::keyClicks(field, "4");
                  }, "4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto("1");
        QTest::keyClick(field, Qt::Key_Return);
        turn();
        ASSERT_TRUE(isResting(field));
        c.wake();
        EXPECT_FALSE(isResting(field));
        EXPECT_EQ(typedText(&window), QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(value, c.stored);
    }
}

TEST_F(FieldWindow, LosingTheFocusCommits) {
    typeInto("7.125");
    other->setFocus();
    EXPECT_EQ(value, 7.125);
    EXPECT_EQ(field->text(), "7.13");
}

TEST_F(FieldWindow, LeavingWithoutAnEditWritesNothing) {
    field->setFocus();
    other->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    turn();
    EXPECT_EQ(writes, 0);
}

TEST_F(FieldWindow, BadTextWritesNothingAndShowsTheValueAgain) {
    for (const char* bad : {"abc", "12a", "", "inf", "nan", "1e999", "1,000.5", "1.2.3"}) {
        typeInto(QString::fromUtf8(bad));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(writes, 0) << bad;
        EXPECT_EQ(field->text(), "2.68") << bad;
    }
}

TEST_F(FieldWindow, RefreshNeverOverwritesTypingNorWritesBack) {
    typeInto("5");
    value = 9;
    field->refresh();
    EXPECT_EQ(field->text(), "5");
    other->setFocus(); // commits the typed 5
    EXPECT_EQ(value, 5);
    EXPECT_EQ(writes, 1);

    value = 41.5;
    field->refresh();
    EXPECT_EQ(field->text(), "41.5");
    EXPECT_EQ(writes, 1);
}

TEST_F(FieldWindow, FollowsADecimalCommaLocale) {
    field->setLocale(kGerman);
    EXPECT_EQ(field->text(), "2,68");
    typeInto("3,25");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(value, 3.25);
    typeInto("2.500"); // a decimal point, never a group separator: not 2500
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(field->text(), "2,5");
}

// With the user's locale German (as LANG=de_DE.UTF-8 gives it), a field shows a decimal
// comma and reads a typed point as the decimal mark too.
TEST(NumberFieldLocale, ReadsAPointAndACommaAlikeInADecimalCommaLocale) {
    const QLocale before;
    QLocale::setDefault(kGerman);
    double value = 0.8;
    int writes = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new NumberField([&] { return value; }, [&](double v) {
                                           ++writes;
                                           value = v;
                                       }, 58);
    layout->addWidget(field);
    window.show();
    EXPECT_EQ(field->text(), "0,8");
    const struct {
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {{"1.5", 1.5, "1,5"}, {"0,25", 0.25, "0,25"}, {"-36000.5", -36000.5, "-36000,5"}, {".75", 0.75, "0,75"}};
    for (const auto& c : cases) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(value, c.stored) << c.typed;
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    EXPECT_EQ(writes, 4);
    QLocale::setDefault(before);
}

TEST_F(FieldWindow, EndTypingCommitsInAWindowThatIsNotActive) {
    QWidget back;
    auto* layout = new QVBoxLayout(&back);
    double v = 1;
    auto* f = new NumberField([&] { return v; }, [&](double x) { v = x; }, 60);
    layout->addWidget(f);
    back.show(); // never activated: its focus is only remembered
    f->setFocus();
    ASSERT_EQ(back.focusWidget(), f);
    f->selectAll();
    f->insert("4");
    EXPECT_EQ(typedText(&back), QString("4"));
    EXPECT_TRUE(endTyping(&back));
    EXPECT_EQ(v, 4);
    EXPECT_FALSE(typedText(&back).has_value());
    EXPECT_FALSE(endTyping(&back));
}

TEST_F(FieldWindow, PaintsARoundedGreyBackgroundAndTrailingDigits) {
    value = 3;
    field->refresh();
    window.setStyleSheet({});
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(200, 0, 0));
    pal.setColor(QPalette::Text, Qt::white);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    other->setFocus();
    const QImage img = window.grab(field->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    const int h = img.height();
    const int w = img.width();
    EXPECT_EQ(QColor(img.pixel(2, h / 2)), QColor(18, 18, 18)); // sRGB 0.07
    EXPECT_GT(qRed(img.pixel(0, 0)), 100) << "rounded corner shows the window behind";
    // The one digit sits at the trailing edge, inside the 5-pixel inset.
    int minX = w, maxX = -1;
    // Ink is whatever differs from the grey inside the rounded corners.
    for (int y = 4; y < h - 4; ++y) {
        for (int x = 4; x < w - 4; ++x) {
            if (std::abs(qGreen(img.pixel(x, y)) - 18) > 40) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    ASSERT_GE(maxX, 0);
    EXPECT_GT(minX, w / 2);
    EXPECT_LT(maxX, w - 5);
    EXPECT_GE(maxX, w - 16);
}

// Escape gives up what was typed: the field shows its value again, typing ends, and
// nothing is written then or later.
// The text shown and the text being typed sit on the same rows and end at the same
// column: clicking into a field does not make its digits jump.
TEST_F(FieldWindow, TypingStartsWhereTheShownTextIs) {
    // The digits' ink against the field's dark ground; the cursor's columns (when it
    // shows) are left out.
    const auto inkBox = [this] {
        const QImage img = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect cursor =
            field->hasFocus() ? field->inputMethodQuery(Qt::ImCursorRectangle).toRect().adjusted(-1, 0, 1, 0) : QRect();
        QRect box;
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = 4; x < img.width() - 4; ++x)
                if (qGray(img.pixel(x, y)) > 60 && !(x >= cursor.left() && x <= cursor.right()))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    QPalette pal = field->palette();
    pal.setColor(QPalette::Text, Qt::white); // light digits, as the theme has them
    field->setPalette(pal);
    for (const double v : {2.678, -36000.0, 0.4}) {
        other->setFocus();
        value = v;
        field->refresh();
        const QRect shown = inkBox();
        ASSERT_FALSE(shown.isEmpty()) << v;
        field->setFocus();
        field->home(false); // the cursor left of the digits
        const QRect typing = inkBox();
        EXPECT_EQ(typing.top(), shown.top()) << v;
        EXPECT_EQ(typing.bottom(), shown.bottom()) << v;
        EXPECT_NEAR(typing.right(), shown.right(), 1) << v;
    }
}

// The window losing the keyboard to another and taking it back keeps the field at rest.
TEST_F(FieldWindow, AFieldStaysAtRestWhileAnotherWindowHasTheKeyboard) {
    typeInto("12");
    QTest::keyClick(field, Qt::Key_Return);
    turn();
    ASSERT_TRUE(isResting(field));
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(isResting(field));
    EXPECT_FALSE(typedText(&window).has_value());
}

TEST_F(FieldWindow, EscapeRestoresTheValueAndEndsTyping) {
    typeInto("12");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "2.68");
    EXPECT_TRUE(field->hasFocus()) << "at rest";
    EXPECT_TRUE(isResting(field));
    EXPECT_FALSE(typedText(&window).has_value());
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    turn();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(value, 2.678);
}
