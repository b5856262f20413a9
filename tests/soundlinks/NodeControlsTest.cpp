// The band card's number fields and sliders and the link bar's amount controls, driven by
// real key and mouse events: what they write, what they leave alone, and that they stay
// bound through an undo and opening a file.
#include "soundlinks/BandCard.h"
#include "soundlinks/LinkBar.h"
#include "soundlinks/NodePaint.h"
#include "soundlinks/rules/NodeRules.h"

#include "EditorFixture.h"
#include "FieldProbe.h"
#include "MenuButtonProbe.h"
#include "PaintedText.h"
#include "TestApp.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/Typing.h"
#include "editor/DoubleSlider.h"
#include "editor/NumberField.h"
#include "editor/rules/LocaleNumbers.h"
#include "model/ShownText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

using namespace orvane;
using namespace orvane::nodes;
using orvane::nodes::test::Editor;

namespace {

// Types into a number field as a user does: focus, select all, keys, Return.
void typeInto(NumberField* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Presses a slider's handle, found where the style puts it for the slider's position,
// and drags it to x in the slider's own coordinates.
void dragHandle(QSlider* slider, int x) {
    const int length = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    const int from = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->sliderPosition(),
                                                     slider->width() - length) +
                     length / 2;
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(from, y));
    QTest::mouseMove(slider, QPoint((from + x) / 2, y));
    QTest::mouseMove(slider, QPoint(x, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, y));
}

class Controls : public Editor {
protected:
    BandCard* bandCard() const { return static_cast<BandCard*>(canvas().card(bandKey(band))); }
    const AudioBand& stored() const { return *findBand(project, band); }
    LinkBar* bar() const { return editor->linkBar(); }
};

} // namespace

TEST_F(Controls, FrequencyFieldsClampEachOnItsOwn) {
    struct Case {
        bool high;
        const char* typed;
        double low, highHz;
    };
    // Kick is 40...120 Hz.
    const Case cases[] = {
        {false, "5", 20, 120},       // below the floor
        {true, "30000", 20, 20000},  // above the ceiling
        {false, "900", 900, 20000},  // a low above the high stays as typed
        {true, "440", 900, 440},
        {false, "abc", 900, 440},    // not a number: nothing written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(c.high ? bandCard()->highField() : bandCard()->lowField(), c.typed);
        settle();
        EXPECT_EQ(stored().low, c.low);
        EXPECT_EQ(stored().high, c.highHz);
        EXPECT_EQ(bandCard()->lowField()->text(), QString::number(c.low));
        EXPECT_EQ(bandCard()->highField()->text(), QString::number(c.highHz));
    }
}

TEST_F(Controls, AFieldBeingTypedInIsNotOverwritten) {
    NumberField* low = bandCard()->lowField();
    low->setFocus();
    low->selectAll();
    QTest::keyClicks(low, "75");
    // The band changes underneath (a strip drag, an undo): the typing stays.
    editBand(project, band, [](AudioBand& b) { b.low = 300; });
    settle();
    EXPECT_EQ(low->text(), "75");
    QTest::keyClick(low, Qt::Key_Return);
    settle();
    EXPECT_EQ(stored().low, 75);
    EXPECT_EQ(low->text(), "75");
}

TEST_F(Controls, SlidersWriteWhatDraggingSetsAndShowStoredValuesUnchanged) {
    // A stored fall of 10 ms lies below the slider's 20...2000: it stays, and its text says so.
    editBand(project, band, [](AudioBand& b) {
        b.release = 0.01;
        b.gain = 1;
    });
    settle();
    BandCard* card = bandCard();
    EXPECT_EQ(card->slider(3)->value(), card->slider(3)->minimum());
    EXPECT_EQ(stored().release, 0.01);
    EXPECT_EQ(bandSliderText(bandSliders()[3], stored(), QLocale::c()), "10 ms");
    EXPECT_EQ(bandSliderText(bandSliders()[0], stored(), QLocale::c()), "1.0\u00D7");

    // "Rise" dragged to its right end: 300 ms, stored in seconds.
    const AudioBand before = stored();
    dragHandle(card->slider(2), card->slider(2)->width() + 40);
    settle();
    EXPECT_DOUBLE_EQ(stored().attack, 0.3);
    // Only the dragged field changed.
    EXPECT_EQ(stored().release, before.release);
    EXPECT_EQ(stored().gain, before.gain);
    EXPECT_EQ(stored().floor, before.floor);

    // "Ignore below" dragged to its left end.
    dragHandle(card->slider(1), -40);
    settle();
    EXPECT_EQ(stored().floor, 0);
    EXPECT_DOUBLE_EQ(stored().attack, 0.3);
}

TEST_F(Controls, TypingAnAmountBeyondTheReachKeepsItWithTheSliderAtItsEnd) {
    const AudioLink l = link(project, band, LinkTarget::layer(layer->id(), Param::rotation));
    project.setSelectedLinkID(l.id);
    settle();
    ASSERT_TRUE(bar()->isVisible());
    DoubleSlider* slider = bar()->amountSlider();
    EXPECT_EQ(slider->range().lo, -360);
    EXPECT_EQ(slider->range().hi, 360);

    typeInto(bar()->amountField(), "500");
    settle();
    EXPECT_EQ(project.links()[0].amount, 500);
    EXPECT_EQ(bar()->amountField()->text(), "500");
    EXPECT_EQ(slider->value(), slider->maximum());
    // The row on the target card shows it too.
    EXPECT_EQ(rowState(project, canvas().linkIndex(), *l.target()).amount, 500);

    // Moving the slider then replaces it with a value inside the reach.
    dragHandle(slider, slider->width() / 2);
    settle();
    const double moved = project.links()[0].amount;
    EXPECT_GE(moved, -360);
    EXPECT_LT(moved, 360);
    EXPECT_EQ(bar()->amountField()->text(), formatNumber(moved, bar()->amountField()->locale()));

    // A grain link reaches 1.5 either way and starts at its default amount.
    const AudioLink g = link(project, band, LinkTarget::screen(LookParam::grain));
    project.setSelectedLinkID(g.id);
    settle();
    EXPECT_EQ(slider->range().hi, 1.5);
    EXPECT_EQ(bar()->amountField()->text(), "0.5");
}

// An amount typed in the link bar shows on its row of the target card as the field shows
// it: -12.5 is not "-12", 40 is "+40".
TEST_F(Controls, ALinkedRowShowsTheAmountTheLinkBarShows) {
    const AudioLink l = link(project, band, LinkTarget::layer(layer->id(), Param::rotation));
    project.setSelectedLinkID(l.id);
    settle();
    ASSERT_TRUE(bar()->isVisible());
    QWidget* card = canvas().card(layerKey(layer->id()));
    ASSERT_TRUE(card);
    const struct {
        const char* typed;
        const char* field;
        const char* row;
    } cases[] = {{"-12.5", "-12.5", "-12.5"}, {"13.5", "13.5", "+13.5"}, {"40", "40", "+40"}, {"-0.25", "-0.25", "-0.25"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(bar()->amountField(), QString::fromUtf8(c.typed));
        settle();
        EXPECT_EQ(bar()->amountField()->text(), QString::fromUtf8(c.field));
        const QStringList painted = orvane::test::paintedTexts(*card);
        EXPECT_TRUE(painted.contains(QString::fromUtf8(c.row))) << painted.join(' ').toStdString();
    }
}

TEST_F(Controls, AnAmountBeingTypedGoesToItsOwnLinkWhenTheSelectionMoves) {
    const AudioLink a = link(project, band, LinkTarget::screen(LookParam::glow));
    const AudioLink b = link(project, band, LinkTarget::screen(LookParam::grain));
    project.setSelectedLinkID(a.id);
    settle();
    NumberField* field = bar()->amountField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "2.5");
    project.setSelectedLinkID(b.id);
    settle();
    EXPECT_EQ(linkAmount(project, a.id), 2.5);
    EXPECT_EQ(linkAmount(project, b.id), 0.5);
    EXPECT_EQ(field->text(), "0.5");
}

TEST_F(Controls, StayBoundThroughUndoAndOpeningAFile) {
    History& history = History::of(project);
    const AudioLink l = link(project, band, LinkTarget::screen(LookParam::glow));
    project.setSelectedLinkID(l.id);
    history.resetHistory();
    settle();

    typeInto(bandCard()->lowField(), "55");
    typeInto(bar()->amountField(), "2");
    history.housekeeping(false);
    settle();
    ASSERT_EQ(stored().low, 55);
    history.undo();
    settle();
    EXPECT_EQ(stored().low, 40);
    EXPECT_EQ(bandCard()->lowField()->text(), "40");
    EXPECT_EQ(bar()->amountField()->text(), "1");
    // Still writing to the band and the link after the undo replaced them.
    typeInto(bandCard()->highField(), "150");
    dragHandle(bandCard()->slider(0), bandCard()->slider(0)->width() + 40);
    typeInto(bar()->amountField(), "1.25");
    settle();
    EXPECT_EQ(stored().high, 150);
    EXPECT_EQ(stored().gain, 4);
    EXPECT_EQ(linkAmount(project, l.id), 1.25);

    const QString path = QString::fromStdString((orvaneTestRoot() / "controls.orvane").string());
    ASSERT_TRUE(writeProject(project, path));
    typeInto(bandCard()->highField(), "9000");
    typeInto(bar()->amountField(), "-3");
    settle();
    ASSERT_TRUE(readProject(project, path));
    project.setSelectedLinkID(l.id);
    settle();
    EXPECT_EQ(bandCard()->highField()->text(), "150");
    EXPECT_EQ(bandCard()->slider(0)->value(), bandCard()->slider(0)->maximum());
    ASSERT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->amountField()->text(), "1.25");
    typeInto(bandCard()->lowField(), "60");
    typeInto(bar()->amountField(), "0.75");
    settle();
    EXPECT_EQ(stored().low, 60);
    EXPECT_EQ(linkAmount(project, l.id), 0.75);
}

// The band card's frequency fields and the link bar's amount show their whole values,
// sign included, at the ends of what they hold.
TEST_F(Controls, FieldsShowTheWholeValue) {
    for (const auto& [low, high] : {std::pair{20.0, 20000.0}, {16000.75, 19999.99}, {20.5, 21.25}}) {
        editBand(project, band, [&](AudioBand& b) {
            b.low = low;
            b.high = high;
        });
        settle();
        EXPECT_TRUE(orvane::test::showsWhole(bandCard()->lowField(), stored().low));
        EXPECT_TRUE(orvane::test::showsWhole(bandCard()->highField(), stored().high));
    }
    const AudioLink l = link(project, band, LinkTarget::layer(layer->id(), Param::rotation));
    project.setSelectedLinkID(l.id);
    settle();
    for (const double amount : {-360.0, 359.99, -4321.25, 123456.78, -1e9, 1e308, -1.7976931348623157e308}) {
        setLinkAmount(project, l.id, amount);
        settle();
        EXPECT_TRUE(orvane::test::showsWhole(bar()->amountField(), amount));
    }
}

// A frequency's digits fit the band's fields at the least text size: the fields show
// them, never a power of ten, in a decimal-comma locale as well.
TEST_F(Controls, FrequenciesShowTheirDigitsWhereTheyFit) {
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        bandCard()->lowField()->setLocale(locale);
        bandCard()->highField()->setLocale(locale);
        for (const double hz : {20000.0, 19999.0, 12000.0, 440.0}) {
            editBand(project, band, [hz](AudioBand& b) { b.low = b.high = hz; });
            settle();
            for (NumberField* field : {bandCard()->lowField(), bandCard()->highField()}) {
                EXPECT_EQ(field->text(), QString::number(hz)) << hz << " " << locale.name().toStdString();
                EXPECT_TRUE(orvane::test::showsWhole(field, hz));
            }
        }
    }
}

namespace {

// The rows of `image` that hold ink in columns first…last: the top and bottom row.
std::pair<int, int> inkRows(const QImage& image, int first, int last) {
    int top = image.height(), bottom = -1;
    for (int x = first; x <= last; ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(0, y))) > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return {top, bottom};
}

} // namespace

// A bar narrower than its target's whole text cuts the layer's name with "…" and keeps
// " · Phase" whole; the text painted is the text shown, whole inside the label. A
// right-to-left name is cut at its own end: the "…" is the leftmost mark.
TEST_F(Controls, TheLinkBarCutsALongLayerNameAndKeepsTheParameter) {
    const AudioLink l = link(project, band, LinkTarget::layer(layer->id(), Param::phase));
    project.setSelectedLinkID(l.id);
    editor->resize(800, 700);
    const QString hebrew = QStringLiteral("\u05E9\u05DB\u05D1\u05D4 \u05E2\u05DD \u05E9\u05DD \u05D0\u05E8\u05D5\u05DA "
                                          "\u05DE\u05D0\u05D5\u05D3 \u05DE\u05D0\u05D5\u05D3 \u05DE\u05D0\u05D5\u05D3 "
                                          "\u05E2\u05D3 \u05E9\u05D0\u05D9\u05DF \u05DC\u05D5 \u05DE\u05E7\u05D5\u05DD "
                                          "\u05D1\u05E9\u05D5\u05E8\u05D4 \u05D4\u05D6\u05D0\u05EA");
    for (const QString& name : {QStringLiteral("A layer whose name goes on and on, far past what the bar can hold"), hebrew}) {
        layer->setName(name);
        settle();
        QLabel* target = bar()->targetLabel();
        ASSERT_TRUE(bar()->isVisible());
        EXPECT_LE(bar()->geometry().right(), editor->width() - 1);
        const QString shown = target->text();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" \u00B7 Phase"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(target->fontMetrics().horizontalAdvance(shown), target->contentsRect().width());
        // Measured: the label paints the whole of its text, and nothing beyond the bar.
        const QImage image =
            bar()->grab(target->geometry().adjusted(-3, 0, 3, 0)).toImage().convertToFormat(QImage::Format_RGB32);
        const auto runs = orvane::test::inkRuns(image);
        ASSERT_GE(runs.size(), 3u);
        EXPECT_NEAR(runs.back().second - runs.front().first + 1, orvane::test::inkWidthAlone(shown, target->font()), 2);
        if (name == hebrew) {
            // The leftmost mark is a dot of the "…": ink only in a thin band of rows.
            const auto [top, bottom] = inkRows(image, runs.front().first, runs.front().second);
            EXPECT_LE(bottom - top, 2) << "the leftmost mark is " << bottom - top + 1 << " rows tall";
        }
    }
}

// Escape in a band's name puts back the name it had when typing began, and in a
// frequency field the frequency; typing ends (the field at rest) and nothing else is
// written.
TEST_F(Controls, EscapeGivesUpWhatWasTyped) {
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    const AudioBand before = stored();
    QLineEdit* name = bandCard()->nameField();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Wrong");
    ASSERT_EQ(stored().name, "Wrong");
    QTest::keyClick(name, Qt::Key_Escape);
    settle();
    EXPECT_EQ(stored().name, before.name);
    EXPECT_TRUE(isResting(name));

    NumberField* low = bandCard()->lowField();
    low->setFocus();
    low->selectAll();
    QTest::keyClicks(low, "500");
    QTest::keyClick(low, Qt::Key_Escape);
    settle();
    EXPECT_EQ(stored().low, before.low);
    EXPECT_TRUE(isResting(low));
    EXPECT_EQ(low->text(), formatNumber(before.low, low->locale()));
}

// Names of tens of megabytes from a file: the band card's name field shows the band's
// start cut with "…" and the band keeps its whole name until the field is edited (an edit
// replaces it with what the field shows; Escape puts the whole name back); the link bar
// shows both names' starts cut within the bar, the parameter whole; a layer's card paints
// its name's start cut within its header.
TEST_F(Controls, NamesOfMegabytesShowCutAndStayWholeUntilEdited) {
    const orvane::test::QtWarnings warnings;
    const QString bandName = orvane::test::nameOfMegabytes(QStringLiteral("Kick "));
    const QString layerName = orvane::test::nameOfMegabytes(QStringLiteral("Spiral "));
    editBand(project, band, [&](AudioBand& b) { b.name = bandName; });
    layer->setName(layerName);
    const AudioLink l = link(project, band, LinkTarget::layer(layer->id(), Param::phase));
    project.setSelectedLinkID(l.id);
    settle();

    QLineEdit* name = bandCard()->nameField();
    EXPECT_LE(name->text().size(), kEditedNameMax);
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("Kick n")));
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(stored().name.size(), bandName.size());
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral("!"));
    EXPECT_EQ(stored().name, name->text());
    QTest::keyClick(name, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(stored().name == bandName);

    ASSERT_TRUE(bar()->isVisible());
    const QString shownBand = bar()->bandLabel()->text();
    EXPECT_TRUE(shownBand.startsWith(QStringLiteral("Kick n"))) << shownBand.left(40).toStdString();
    EXPECT_TRUE(shownBand.endsWith(QChar(0x2026)));
    const QString shownTarget = bar()->targetLabel()->text();
    EXPECT_TRUE(shownTarget.startsWith(QStringLiteral("Spiral n"))) << shownTarget.left(40).toStdString();
    EXPECT_TRUE(shownTarget.endsWith(QStringLiteral("\u2026 \u00B7 Phase"))) << shownTarget.right(40).toStdString();
    for (QLabel* label : {bar()->bandLabel(), bar()->targetLabel()})
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_LE(bar()->geometry().right(), editor->width() - 1);

    const Target& card = lay().targets.front();
    orvane::test::TextRecorder recorder;
    {
        QPainter p(&recorder);
        paintCardFrame(p, QRectF(0, 0, kTargetCardWidth, card.height()), Qt::red, card.title, 150);
    }
    ASSERT_EQ(recorder.texts().size(), 1);
    EXPECT_TRUE(recorder.texts()[0].startsWith(QStringLiteral("Spiral n")));
    EXPECT_TRUE(recorder.texts()[0].endsWith(QChar(0x2026)));
    EXPECT_EQ(layer->name().size(), layerName.size());
    EXPECT_EQ(warnings.seen(), QStringList());
}
